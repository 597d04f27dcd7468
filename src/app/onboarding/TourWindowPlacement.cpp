#include "app/onboarding/TourWindowPlacement.h"

#include <cmath>

namespace plim {

std::optional<Rect> TourWindowPlacement::frame(
    std::optional<Point> pointer, const std::vector<Screen>& screens, double width, double height)
{
    if (screens.empty()) {
        return std::nullopt;
    }
    const double flip = screens.front().frame.height();
    const Screen* chosen = &screens.front();
    if (pointer) {
        const Point inScreenSpace { pointer->x, flip - pointer->y };
        for (const Screen& screen : screens) {
            if (screen.frame.contains(inScreenSpace)) {
                chosen = &screen;
                break;
            }
        }
    }
    const Rect& visible = chosen->visibleFrame;
    // std::round takes halves away from zero.
    const double x = std::round(visible.midX() - width / 2);
    const double y = std::round(visible.midY() - height / 2);
    // Back to the accessibility space: the window's top edge is its origin plus its height.
    return Rect(x, flip - (y + height), width, height);
}

} // namespace plim
