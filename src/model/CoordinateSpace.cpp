/*
 * Mirrors points and rectangles vertically about the first screen's height. Both directions run
 * the same arithmetic through the local `flipped` overloads, so a change there affects them
 * together.
 */
#include "model/CoordinateSpace.h"

namespace plim {

namespace {

Point flipped(Point point, double height)
{
    return Point { point.x, height - point.y };
}

Rect flipped(const Rect& rect, double height)
{
    if (rect.isNull()) {
        return Rect::null();
    }
    // With a height of 1000, minY 100 and maxY 150 give a new y of 850; flipping that gives 1000 -
    // 900 = 100 again.
    return Rect(rect.minX(), height - rect.maxY(), rect.width(), rect.height());
}

} // namespace

Point toScreenSpace(Point accessibilityPoint, double firstScreenHeight)
{
    return flipped(accessibilityPoint, firstScreenHeight);
}

Point toAccessibilitySpace(Point screenPoint, double firstScreenHeight)
{
    return flipped(screenPoint, firstScreenHeight);
}

Rect toScreenSpace(const Rect& accessibilityRect, double firstScreenHeight)
{
    return flipped(accessibilityRect, firstScreenHeight);
}

Rect toAccessibilitySpace(const Rect& screenRect, double firstScreenHeight)
{
    return flipped(screenRect, firstScreenHeight);
}

} // namespace plim
