#pragma once

#include "model/Rect.h"

#include <QString>

#include <optional>

namespace plim {

// What a media player shows: position, duration and title, where the player and its seek bar
// are, and when and how fast the position was advancing. A plain value; frames are in the
// coordinates of the tree they were read from (the accessibility space).
struct MediaObservation {
    std::optional<double> positionSeconds;
    std::optional<double> durationSeconds;
    std::optional<QString> title;
    // The smallest part of the tree holding the seek slider and at least two buttons.
    std::optional<Rect> playerFrame;
    std::optional<Rect> seekFrame;
    // System uptime in seconds at which positionSeconds held; absent when the position is not
    // known to be advancing.
    std::optional<double> readAt;
    // Media seconds per real second while playing; absent together with readAt.
    std::optional<double> playbackRate;
    // The position has a fraction, so times are shown with tenths.
    bool isFractional = false;
    // Position and duration came from the slider's numeric value and maximum, so a later reading
    // of the slider is a position in seconds.
    bool sliderReadsSeconds = false;

    // Field by field, rectangles exactly.
    bool operator==(const MediaObservation&) const = default;
};

} // namespace plim
