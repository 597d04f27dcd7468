#pragma once

#include "capture/elements/MediaObservation.h"
#include "model/ContextItem.h"
#include "model/Rect.h"

#include <optional>

namespace plim {

// What a successful build gives: the context record and the rectangles the caller photographs
// and highlights, in the screen space (origin bottom-left of the first screen), in points.
struct ContextBuilderBuilt {
    ContextItem item;
    std::optional<Rect> elementFrame; // what was plimmed
    std::optional<Rect> imageFrame; // what to photograph when it is a picture
    std::optional<Rect> visibleFrame; // the visible part of what was plimmed
    std::optional<MediaObservation> media; // the player read with the element
    bool wholeText = false; // a text of several lines taken whole (AXObservation::wholeText)

    bool operator==(const ContextBuilderBuilt&) const = default;

    // A copy whose media time (and time link, when the context names the media file) is moved
    // to `moment` (system uptime, the clock of the media readings), e.g. the moment a picture
    // was taken. The media observation itself is unchanged; without a media position the record
    // comes back as it is.
    ContextBuilderBuilt advancingMedia(double moment) const;
};

} // namespace plim
