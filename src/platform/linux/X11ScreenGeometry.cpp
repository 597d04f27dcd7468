#include "platform/linux/X11ScreenGeometry.h"

#include "model/CoordinateSpace.h"

#include <algorithm>
#include <cmath>

namespace plim {

X11ScreenGeometry::X11ScreenGeometry(std::vector<X11Monitor> monitors, std::optional<QRect> workArea, double scale)
    : m_workArea(workArea)
    , m_scale(std::isfinite(scale) && scale > 0 ? scale : 1)
{
    std::stable_partition(monitors.begin(), monitors.end(), [](const X11Monitor& monitor) { return monitor.primary; });
    m_monitors = std::move(monitors);
}

Rect X11ScreenGeometry::toAccessibility(const QRect& native) const
{
    const QPoint origin = m_monitors.empty() ? QPoint() : m_monitors.front().geometry.topLeft();
    return Rect((native.x() - origin.x()) / m_scale, (native.y() - origin.y()) / m_scale, native.width() / m_scale,
        native.height() / m_scale);
}

QRect X11ScreenGeometry::toNative(const Rect& accessibility) const
{
    const QPoint origin = m_monitors.empty() ? QPoint() : m_monitors.front().geometry.topLeft();
    const double left = std::floor(accessibility.minX() * m_scale);
    const double top = std::floor(accessibility.minY() * m_scale);
    const double right = std::ceil(accessibility.maxX() * m_scale);
    const double bottom = std::ceil(accessibility.maxY() * m_scale);
    return QRect(int(left) + origin.x(), int(top) + origin.y(), int(right - left), int(bottom - top));
}

std::vector<Screen> X11ScreenGeometry::screens() const
{
    if (m_monitors.empty()) {
        return {};
    }
    const double firstHeight = m_monitors.front().geometry.height() / m_scale;
    std::vector<Screen> screens;
    for (const X11Monitor& monitor : m_monitors) {
        // The work area is one rectangle for the whole display: each monitor keeps its part.
        QRect visible = monitor.geometry;
        if (m_workArea) {
            const QRect part = monitor.geometry.intersected(*m_workArea);
            if (!part.isEmpty()) {
                visible = part;
            }
        }
        screens.push_back(Screen { toScreenSpace(toAccessibility(monitor.geometry), firstHeight),
            toScreenSpace(toAccessibility(visible), firstHeight), m_scale, monitor.id });
    }
    return screens;
}

} // namespace plim
