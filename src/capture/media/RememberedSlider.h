#pragma once

#include "capture/elements/MediaObservation.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

namespace plim {

// A seek-bar slider remembered for the window that holds its player.
struct RememberedSlider {
    AXUIElement window;
    Rect windowFrame; // accessibility space, when the record was made
    AXUIElement slider;
    MediaObservation media; // the player as measured when the record was made
    // The slider's movement was measured by sampling, now or in an earlier record of it.
    bool verified = false;

    bool operator==(const RememberedSlider&) const = default;
};

} // namespace plim
