#pragma once

#include "model/Rect.h"
#include "platform/Screen.h"
#include "platform/linux/X11Monitor.h"

#include <QRect>

#include <optional>
#include <vector>

namespace plim {

// The arithmetic between an X display's native pixels and the program's two spaces. The first
// monitor is the primary one (else the first RandR gives): its top-left corner is the origin of
// the accessibility space, and one point is `scale` native pixels everywhere (X11 has one scale
// for the whole display). Pure: no server is asked.
class X11ScreenGeometry {
public:
    // `monitors` in RandR's order; `workArea` the window manager's _NET_WORKAREA of the current
    // workspace, when it has one.
    X11ScreenGeometry(std::vector<X11Monitor> monitors, std::optional<QRect> workArea, double scale);

    // Primary first, then the others in RandR's order.
    const std::vector<X11Monitor>& monitors() const { return m_monitors; }
    double scale() const { return m_scale; }

    Rect toAccessibility(const QRect& native) const;
    // Points of the accessibility space to the native pixels they cover (rounded outward).
    QRect toNative(const Rect& accessibility) const;

    // Each monitor's frame and its part of the work area, in the screen space.
    std::vector<Screen> screens() const;

private:
    std::vector<X11Monitor> m_monitors;
    std::optional<QRect> m_workArea;
    double m_scale = 1;
};

} // namespace plim
