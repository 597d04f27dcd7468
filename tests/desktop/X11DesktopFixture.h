#pragma once

// Shared by the desktop tests of the screens, workspace and screen capture backends: a window
// manager (openbox) for the suite, real client processes, and bare X windows of our own whose
// type, state and geometry the test chooses.
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11RootEvents.h"
#include "platform/linux/X11Screens.h"

#include <QByteArray>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace plim::x11test {

bool onVirtualDesktop();

// Polls `done` on the event loop until it holds or the deadline passes; real clients and the
// window manager take their own time, and nothing here stands in for a fixed wait.
bool waitFor(const std::function<bool()>& done, int milliseconds = 15000);

// Runs a command line tool to its end (xdotool); true when it exited with 0.
bool run(const QString& program, const QStringList& arguments);

class X11DesktopFixture : public ::testing::Test {
public:
    // Starts the suite's window manager unless one runs; whether one is ready. Also for suites
    // built on other fixtures that need activation and focus.
    static bool ensureWindowManager();

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Starts a client; it is killed at the end of the test.
    QProcess* startClient(const QString& program, const QStringList& arguments);

    // A top-level window of this process, made directly with xcb so its properties are set
    // before it is mapped. `types` and `states` are EWMH atom names.
    struct BareWindow {
        QRect geometry;
        QByteArrayList types;
        QByteArrayList states;
        std::optional<std::uint32_t> opacity;
        std::optional<std::vector<std::uint32_t>> strutPartial;
        bool overrideRedirect = false;
        QByteArray title = "plim test window";
    };
    std::uint32_t createWindow(const BareWindow& window);
    void destroyWindow(std::uint32_t window);

    // The first entry of the list with this window number.
    std::optional<WindowInfo> find(std::uint32_t window, WindowListScope scope = WindowListScope::onScreenOnly,
        DesktopElements desktop = DesktopElements::include) const;
    std::optional<WindowInfo> findOwnedBy(ProcessId pid) const;
    // Where the list puts the window, from the front; -1 when it is not in it.
    int position(std::uint32_t window) const;

    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<X11RootEvents> m_events;
    std::unique_ptr<X11Screens> m_screens;

private:
    std::vector<QProcess*> m_clients;
    std::vector<std::uint32_t> m_windows;
    static QProcess* s_windowManager;
    static bool s_managed;
};

} // namespace plim::x11test
