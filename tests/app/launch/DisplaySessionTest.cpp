/*
 * Feeds DisplaySession::of() a table of made-up environments and checks which kind of session it
 * reads from them. A session type of x11 or wayland decides by itself, in either case of letters
 * for wayland; with tty or no type, the display variables decide, and without a display the answer
 * is none.
 */
#include "app/launch/DisplaySession.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

TEST(DisplaySessionTest, AWaylandSessionIsToldApartFromAnX11One)
{
    using Kind = DisplaySession::Kind;
    struct Case {
        // Printed when a case fails, since all cases run in one test.
        const char* what;
        std::vector<std::pair<const char*, const char*>> variables;
        Kind kind;
    };
    const std::vector<Case> cases {
        { "an X11 session", { { "XDG_SESSION_TYPE", "x11" }, { "DISPLAY", ":0" } }, Kind::x11 },
        // Xwayland gives the session an X display too; its clients still see no other's keys.
        { "a Wayland session with Xwayland",
            { { "XDG_SESSION_TYPE", "wayland" }, { "DISPLAY", ":0" }, { "WAYLAND_DISPLAY", "wayland-0" } },
            Kind::wayland },
        { "the session type in capitals", { { "XDG_SESSION_TYPE", "Wayland" }, { "DISPLAY", ":0" } },
            Kind::wayland },
        { "no session type, a Wayland display", { { "DISPLAY", ":0" }, { "WAYLAND_DISPLAY", "wayland-0" } },
            Kind::wayland },
        { "no session type, an X display (a virtual desktop)", { { "DISPLAY", ":99" } }, Kind::x11 },
        // Started from a console or ssh with X forwarding: the type says tty, the display decides.
        { "a console's session type with an X display",
            { { "XDG_SESSION_TYPE", "tty" }, { "DISPLAY", ":0" } }, Kind::x11 },
        { "an X11 session type wins over a stray Wayland display",
            { { "XDG_SESSION_TYPE", "x11" }, { "WAYLAND_DISPLAY", "wayland-0" } }, Kind::x11 },
        { "no display at all", { { "XDG_SESSION_TYPE", "tty" } }, Kind::none },
        { "nothing set", {}, Kind::none },
    };
    for (const Case& c : cases) {
        // Starts out empty for each case, so neither the session the tests run in nor the case
        // before can add a variable.
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.variables) {
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        }
        // EXPECT and not ASSERT, so one wrong case does not hide those after it.
        EXPECT_EQ(DisplaySession::of(environment), c.kind) << c.what;
    }
}

} // namespace
} // namespace plim
