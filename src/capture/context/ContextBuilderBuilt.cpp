/*
 * Recomputes the time label, and the time link when the record names a file, on a copy. The player
 * reading stays as it was, so a second call starts from the original position and shifts do not
 * add up.
 */
#include "capture/context/ContextBuilderBuilt.h"

#include "capture/context/ContentClassifier.h"
#include "capture/media/MediaTimeText.h"

namespace plim {

ContextBuilderBuilt ContextBuilderBuilt::advancingMedia(double moment) const
{
    if (!media || !media->positionSeconds)
        return *this;
    const double position = *media->positionAt(moment, MediaObservation::Freeze::advancing);
    const MediaContext::Tenths tenths
        = media->isFractional ? MediaContext::Tenths::shown : MediaContext::Tenths::omitted;
    ContextBuilderBuilt copy = *this;
    SourceContext& source = copy.item.source;
    source.mediaTime = MediaContext::timeLabel(position, media->durationSeconds, tenths);
    if (source.fileURL)
        source.timestampURL = ContentClassifier::timestampURL(*source.fileURL, position, tenths);
    return copy;
}

} // namespace plim
