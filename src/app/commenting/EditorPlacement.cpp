/*
 * Finds the visible area of the target's screen, then tries the panel below the target, above it
 * and finally over it. Horizontal placement is settled separately.
 */
#include "app/commenting/EditorPlacement.h"

#include <algorithm>

namespace plim::EditorPlacement {

Rect bounds(const Rect& target, const std::vector<Screen>& screens)
{
    const Point centre { target.midX(), target.midY() };
    for (const Screen& screen : screens) {
        if (screen.frame.contains(centre)) {
            return screen.visibleFrame;
        }
    }
    // Reached when the centre lies on no screen, for instance in a gap between two monitors.
    for (const Screen& screen : screens) {
        if (screen.frame.intersects(target)) {
            return screen.visibleFrame;
        }
    }
    return screens.empty() ? target : screens.front().visibleFrame;
}

Point panelOrigin(Size size, const Rect& target, const std::vector<Screen>& screens)
{
    const Rect area = bounds(target, screens);
    // With y up, a target bottom at 300 and a height of 172 give 300 - 36 - 172 = 92.
    double y = target.minY() - gap - size.height;
    if (area.minY() > y) {
        y = target.maxY() + gap;
    }
    if (y + size.height > area.maxY()) {
        // Over the target; a panel taller than the area keeps its bottom edge inside.
        y = std::max(area.minY(), std::min(area.maxY() - size.height, target.maxY() - gap - size.height));
    }
    // The left limit is applied last, so it wins when the panel is too wide.
    const double x = std::max(area.minX() + margin, std::min(area.maxX() - size.width - margin, target.minX()));
    return Point { x, y };
}

} // namespace plim::EditorPlacement
