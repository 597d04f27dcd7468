#pragma once

#include "platform/Screens.h"
#include "platform/WindowInfo.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace plim {

class X11Connection;

// Reads the window list of an X11 desktop: the top-level windows in the server's stacking order
// (the root's children, bottom to top), each standing for the client window a window manager
// has framed in it (_NET_CLIENT_LIST), or for itself when it is not framed (no window manager,
// or a pop-up that bypasses it). A window counts when its client names its process
// (_NET_WM_PID); window manager furniture does not. Bounds are the top-level's outer frame,
// less the invisible shadow margins a client-side decorated window declares (_GTK_FRAME_EXTENTS).
// Thread-safe as the connection is.
class X11WindowList {
public:
    // Native pixels of the root window to the accessibility space.
    using ToAccessibility = std::function<Rect(const QRect&)>;

    explicit X11WindowList(const X11Connection& connection);

    // Front to back. Windows whose client or top-level is in `excluded` are left out.
    std::vector<WindowInfo> read(WindowListScope scope, DesktopElements desktopElements,
        const std::set<std::uint32_t>& excluded, const ToAccessibility& toAccessibility) const;

    // The client window of every top-level window that has one (the window manager's frame of
    // each managed client), as read now.
    std::vector<std::uint32_t> managedClients() const;

private:
    const X11Connection& m_connection;
};

} // namespace plim
