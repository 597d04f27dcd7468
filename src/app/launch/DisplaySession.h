#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace plim {

// Which kind of graphical session the program was started in. Plim works on X11 only: under
// Wayland it could neither watch keys held over other windows, nor read the pointer's place over
// them, nor take screenshots, so there it refuses to start and says why rather than run with
// dead keys. Pure.
class DisplaySession {
public:
    enum class Kind { x11, wayland, none };

    DisplaySession() = delete;

    // From the session's variables: XDG_SESSION_TYPE when it names one, else a Wayland display
    // (WAYLAND_DISPLAY), else an X display (DISPLAY). A Wayland session's X server (Xwayland)
    // still counts as Wayland: its clients see no other client's keys.
    static Kind of(const QProcessEnvironment& environment);

    // What the user is told when the program will not start in a Wayland session.
    static QString waylandRefusal();
};

} // namespace plim
