/*
 * Judges the session from the given environment variables alone, without connecting to a display.
 */
#include "app/launch/DisplaySession.h"

namespace plim {

DisplaySession::Kind DisplaySession::of(const QProcessEnvironment& environment)
{
    // Spaces and case are ignored, so "Wayland " counts as wayland; another value, such as "tty",
    // leaves the decision to the display variables.
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).trimmed().toLower();
    if (type == QStringLiteral("wayland")) {
        return Kind::wayland;
    }
    if (type == QStringLiteral("x11")) {
        return Kind::x11;
    }
    // Asked before DISPLAY, because a Wayland session with Xwayland sets both.
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        return Kind::wayland;
    }
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return Kind::x11;
    }
    return Kind::none;
}

QString DisplaySession::waylandRefusal()
{
    return QStringLiteral(
        "Plim needs an X11 session. Under Wayland it cannot watch the keys you hold over other windows, "
        "read where the pointer is or take screenshots. Log out and choose an X11 (\"Xorg\") session at the "
        "login screen, then start Plim again.");
}

} // namespace plim
