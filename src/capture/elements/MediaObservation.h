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

    // Whether the element, or the window it lies in, belongs to this player: the window when it
    // is mostly the player (their overlap covers half the window and nine tenths of the player),
    // else the element when it lies within the player grown by 1 point. False without a player
    // frame of at least 1 x 1 point.
    bool matches(const std::optional<Rect>& elementFrame, const std::optional<Rect>& windowFrame) const;

    // False only when the element is far larger than the player (more than 2.5 times its area),
    // so a whole page around a small player is not taken for the player.
    bool fits(const std::optional<Rect>& elementFrame) const;

    enum class Freeze { advancing, frozen };

    // The position carried forward to `moment` (system uptime) at the playback rate, kept within
    // 0 and the duration; the position as read when frozen or not known to be advancing. None
    // without a position.
    std::optional<double> positionAt(double moment, Freeze freeze) const;
};

} // namespace plim
