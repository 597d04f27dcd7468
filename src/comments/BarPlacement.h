#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "model/Size.h"

#include <QList>

#include <optional>

namespace plim {

// Where the floating session bar of the comment mode sits. Pure geometry in global screen
// coordinates (y grows upwards; a bar's origin is its lower-left corner); no state.
namespace BarPlacement {

// One attached screen: its whole area and the part left free of panels and docks.
struct Screen {
    Rect frame;
    Rect visibleFrame;

    bool operator==(const Screen&) const = default;
};

// The gap between the bar and the bottom of the usable area at the default spot.
inline constexpr double margin = 12.0;

// The bar's origin when it is shown or the screens change: the saved origin, pulled inside
// the visible frame that overlaps the bar most (the earlier screen on a tie); without a saved
// origin, or when it overlaps no screen, the default spot on the screen under the pointer
// (else the first screen). None without screens.
std::optional<Point> origin(
    std::optional<Point> savedOrigin, Size barSize, const QList<Screen>& screens, Point pointerLocation);

// Centred horizontally, `margin` above the bottom of the visible frame, kept inside it.
Point defaultOrigin(Size barSize, const Rect& visibleFrame, double margin = BarPlacement::margin);

// The origin that keeps the bar's centre and bottom edge when its size changes to `newSize`,
// kept inside the visible frame.
Point centeredOrigin(const Rect& currentFrame, Size newSize, const Rect& visibleFrame);

// The origin moved just enough to keep the bar inside `frame`; a bar larger than the frame is
// aligned with its left or bottom edge.
Point clamp(Point origin, Size barSize, const Rect& frame);

} // namespace BarPlacement

} // namespace plim
