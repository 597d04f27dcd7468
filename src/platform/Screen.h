#pragma once

#include "model/Rect.h"

#include <cstdint>

namespace plim {

// One display, in the screen space (origin bottom-left of the first screen, y up), in points.
struct Screen {
    Rect frame;
    // The frame without the desktop's panels and docks.
    Rect visibleFrame;
    // Pixels per point.
    double scale = 1;
    std::uint32_t displayID = 0;

    bool operator==(const Screen&) const = default;
};

} // namespace plim
