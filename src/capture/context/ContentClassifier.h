#pragma once

#include "capture/elements/AXObservation.h"
#include "capture/context/ContentClassifierFileType.h"
#include "capture/context/ContentClassifierResult.h"
#include "capture/elements/MediaObservation.h"
#include "capture/media/MediaTimeText.h"

#include <QUrl>

#include <optional>

// Deciding what a plimmed element holds: a file or folder, a picture, a table, a list, a link,
// source code, plain text, or audio, video or other media; with the file type's description, the
// file itself, and for audio and video with a position a link that reopens it at that moment.
//
// Pure functions of their arguments and the desktop's file-type database; any thread. Nothing
// fails: a missing element, role, URL or type leads to the next rule.
namespace plim::ContentClassifier {

enum class Picture { no, yes };

// Without media: a pointed file (folder when its path is a directory), a picture, a table, list
// or link by the pointed role, source code by the document's file type, else text. With media:
// audio or video by the first of the pointed file, the document and the page that names a media
// file (with a time link when the media has a position), else by the media title taken as a file
// name, else media.
Result classify(
    const AXObservation& observation, Picture picture, const std::optional<MediaObservation>& media);

// The URL's file type when it is audio or video (by extension only), else none.
std::optional<FileType> mediaType(const QUrl& url);

// The URL with the fragment "t=<seconds>" (whole seconds, or tenths cut down, never rounded up),
// replacing any fragment it had. None for a URL that names no audio or video file, an invalid URL,
// or seconds that are not finite or beyond MediaContext::maximumSeconds; negative seconds count
// as 0.
std::optional<QUrl> timestampURL(const QUrl& url, double seconds, MediaContext::Tenths tenths);

} // namespace plim::ContentClassifier
