/*
 * Computes where a bar of a given size may sit on the attached screens. `origin` picks a screen
 * from the saved spot or the pointer, then hands over to `clamp` or `defaultOrigin`. Each path
 * ends in the same per-axis clamping, so a returned point keeps the bar inside the chosen area
 * whenever it fits.
 */
#include "comments/BarPlacement.h"

#include <algorithm>

namespace plim::BarPlacement {

namespace {

// The lower bound wins when the bar is too long: 300 in the range 0 to 200 gives an upper limit of
// -100, so the result is 0.
double clampedCoordinate(double value, double length, double minimum, double maximum)
{
    const double upper = maximum - length;
    if (upper < minimum) {
        return minimum;
    }
    return std::min(std::max(value, minimum), upper);
}

double overlapArea(const Rect& a, const Rect& b)
{
    const Rect overlap = a.intersection(b);
    if (overlap.isNull()) {
        return 0;
    }
    return overlap.width() * overlap.height();
}

} // namespace

Point clamp(Point origin, Size barSize, const Rect& frame)
{
    return Point { clampedCoordinate(origin.x, barSize.width, frame.minX(), frame.maxX()),
        clampedCoordinate(origin.y, barSize.height, frame.minY(), frame.maxY()) };
}

Point defaultOrigin(Size barSize, const Rect& visibleFrame, double margin)
{
    const Point spot { visibleFrame.midX() - barSize.width / 2, visibleFrame.minY() + margin };
    return clamp(spot, barSize, visibleFrame);
}

Point centeredOrigin(const Rect& currentFrame, Size newSize, const Rect& visibleFrame)
{
    const Point spot { currentFrame.midX() - newSize.width / 2, currentFrame.minY() };
    return clamp(spot, newSize, visibleFrame);
}

std::optional<Point> origin(
    std::optional<Point> savedOrigin, Size barSize, const QList<Screen>& screens, Point pointerLocation)
{
    if (screens.isEmpty()) {
        return std::nullopt;
    }
    if (savedOrigin) {
        const Rect bar(*savedOrigin, barSize);
        const Screen* best = nullptr;
        double bestArea = 0;
        for (const Screen& screen : screens) {
            const double area = overlapArea(bar, screen.visibleFrame);
            // Starting at 0 with a strict comparison leaves `best` null when nothing overlaps, so
            // a spot on a detached screen falls through to the default.
            if (area > bestArea) {
                best = &screen;
                bestArea = area;
            }
        }
        if (best != nullptr) {
            return clamp(*savedOrigin, barSize, best->visibleFrame);
        }
    }
    const auto underPointer = std::find_if(screens.cbegin(), screens.cend(),
        [&](const Screen& screen) { return screen.frame.contains(pointerLocation); });
    const Screen& screen = underPointer != screens.cend() ? *underPointer : screens.front();
    return defaultOrigin(barSize, screen.visibleFrame);
}

} // namespace plim::BarPlacement
