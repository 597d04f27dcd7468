#pragma once

#include "model/Point.h"
#include "model/Rect.h"

namespace plim {

// The program keeps two coordinate spaces, both in points of the first screen:
// - the accessibility space: origin at the top-left corner of the first screen, y down;
// - the screen space (windows, the pointer): origin at the bottom-left corner, y up.
// `firstScreenHeight` is the frame height of the first screen, 0 when there is no screen.
// The flip is its own inverse; the two names only say which way the caller means.

Point toScreenSpace(Point accessibilityPoint, double firstScreenHeight);
Point toAccessibilitySpace(Point screenPoint, double firstScreenHeight);

// A rectangle keeps its size and swaps which edge is the origin: (minX, H - maxY, width, height).
// The result is standardized; the null rectangle stays null.
Rect toScreenSpace(const Rect& accessibilityRect, double firstScreenHeight);
Rect toAccessibilitySpace(const Rect& screenRect, double firstScreenHeight);

} // namespace plim
