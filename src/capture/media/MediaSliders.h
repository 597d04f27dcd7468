#pragma once

#include "capture/elements/MediaObservation.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <optional>
#include <utility>

namespace plim {

class Accessibility;
class Clock;
class SliderMemory;
class Sleeper;
class Workspace;

// Working on a player's seek-bar slider itself: finding the slider at a seek bar, sampling its
// value to see it move (a fresh position, the moment it held and the playback rate), focusing it
// for a moment to tell playing from paused, and the per-window slider memory.
//
// Main thread only (the slider memory is main-thread state). Synchronous: sampling blocks for at
// most 0.45 s and refreshing for about 0.25 s, every wait going through the Sleeper and every
// moment through the Clock's uptime, so both run on virtual time in tests. Nothing throws; an
// element that cannot be read gives an absent result or false. Rectangles are in the
// accessibility space.
class MediaSliders {
public:
    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Clock& clock;
        Sleeper& sleeper;
        SliderMemory& memory;
    };

    struct Sampling {
        std::optional<AXUIElement> slider;
        bool measured = false; // the slider was seen moving
    };

    explicit MediaSliders(Facilities facilities);
    MediaSliders(const MediaSliders&) = delete;
    MediaSliders& operator=(const MediaSliders&) = delete;

    // The remembered slider of the window read afresh: still a slider whose maximum is the
    // remembered duration (within 0.5 s); its value as the position. A record that no longer fits
    // is forgotten.
    std::optional<std::pair<AXUIElement, MediaObservation>> readSlider(
        const AXUIElement& window, const std::optional<Rect>& windowFrame);

    // The slider at a seek-bar rectangle: the element hit at its centre or one of its two nearest
    // ancestors, else the first of 200 elements below the hit whose frame matches the bar.
    std::optional<AXUIElement> sliderAt(const Rect& seekBar);

    // Samples the slider (the given one, else the one at the observation's seek bar) every 8 ms
    // while it is within 5 s of the observed position: up to 0.35 s without a change, 0.45 s
    // after the first, at most 3 changes. Rewrites the position, reading time, fractional flag and
    // playback rate.
    Sampling measurePlayback(MediaObservation& observation, const std::optional<AXUIElement>& slider);

    // Focuses the slider for a moment and watches its value: a change means playing, a still
    // value under focus for 0.1 s means paused. The focus is given back on every path once it was
    // moved. True when a position could be confirmed (then written into the observation).
    bool refreshSlider(const AXUIElement& slider, MediaObservation& observation);

    // Remembers the slider for the window at its current frame; a slider verified before stays
    // verified. Nothing when the window's position or size cannot be read.
    void rememberSlider(const MediaObservation& observation, const AXUIElement& slider,
        const AXUIElement& window, bool verified);

private:
    Facilities m_facilities;
};

} // namespace plim
