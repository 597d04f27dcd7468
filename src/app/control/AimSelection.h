#pragma once

#include "model/Point.h"
#include "model/Rect.h"

#include <variant>

namespace plim {

// What the aim controller holds or has under the pointer for a key to act on, in the screen
// space (origin bottom-left of the first screen, y up).
struct AimElementSelection {
    Point point; // where the region was anchored
    Rect frame; // the frame of the element read there

    bool operator==(const AimElementSelection&) const = default;
};

struct AimRegionSelection {
    Rect rect; // the dragged box grown over every text block it touches: what is captured
    Rect box; // the box between the anchor and the pointer

    bool operator==(const AimRegionSelection&) const = default;
};

using AimSelection = std::variant<AimElementSelection, AimRegionSelection>;

} // namespace plim
