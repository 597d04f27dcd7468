#pragma once

#include "capture/elements/AXNodeSnapshot.h"
#include "capture/elements/MediaObservation.h"
#include "model/Rect.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace plim {

// Everything read for one plim, at a point or over a screen region. A plain value that the
// readers complete step by step; rectangles in the accessibility space.
struct AXObservation {
    std::optional<QString> appName;
    std::optional<QString> bundleIdentifier;
    std::optional<AXNodeSnapshot> pointed; // the element at the point
    std::optional<QString> selectedText; // of the focused element
    std::optional<QString> windowTitle;
    std::optional<QUrl> documentURL; // the document shown in the window
    std::optional<QString> pageTitle;
    std::optional<QUrl> pageURL;
    bool isWebContent = false; // the element lies inside an "AXWebArea"
    std::optional<Rect> windowFrame;
    std::optional<QUrl> enclosingLinkURL;
    std::optional<MediaObservation> media; // a player read near the element
    // The moment of the reading (system uptime, seconds) from which media positions advance.
    std::optional<double> plimMoment;
    // The visible part of the pointed element's rectangle (its clipped frame).
    std::optional<Rect> visibleFrame;
    std::optional<QString> imageCaption;
    std::optional<QString> regionText; // the text read from a screen region
    // The pointed element is a text of several lines taken whole, for no line or paragraph under
    // the point could be found in it (its application tells no position in its text); for a
    // region, such a text reached beyond it and was taken whole.
    bool wholeText = false;
    // A call of the read went unanswered within its time-out (a busy application answers late):
    // what is missing may be there all the same, and is not to be taken for nothing to read.
    bool unanswered = false;

    AXObservation() = default;
    // plimMoment, imageCaption and regionText start absent; the readers that need them set them.
    AXObservation(std::optional<QString> appName, std::optional<QString> bundleIdentifier,
        std::optional<AXNodeSnapshot> pointed, std::optional<QString> selectedText,
        std::optional<QString> windowTitle, std::optional<QUrl> documentURL, std::optional<QString> pageTitle,
        std::optional<QUrl> pageURL, bool isWebContent, std::optional<Rect> windowFrame,
        std::optional<QUrl> enclosingLinkURL, std::optional<MediaObservation> media,
        std::optional<Rect> visibleFrame);

    bool operator==(const AXObservation&) const = default;
};

} // namespace plim
