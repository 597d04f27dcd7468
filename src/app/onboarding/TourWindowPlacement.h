#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "platform/Screen.h"

#include <optional>
#include <vector>

namespace plim {

// Where the tour window opens: centred on the visible part of the screen under the pointer (the
// first screen, in the desktop's order, whose frame holds it; the first screen when it lies in a
// gap between screens), its origin on whole points, halves rounded away from zero. None without
// any screen: the window system then places the window by its own rule.
//
// The pointer is in the accessibility space and so is the answer (origin top-left of the first
// screen, y down); the screens are in the screen space (origin bottom-left, y up). Pure.
class TourWindowPlacement {
public:
    TourWindowPlacement() = delete;

    static std::optional<Rect> frame(
        std::optional<Point> pointer, const std::vector<Screen>& screens, double width, double height);
};

} // namespace plim
