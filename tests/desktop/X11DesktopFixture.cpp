/*
 * Gives desktop tests a window manager, bare X windows and client processes, and looks windows up
 * in the list that the screens backend reports. Suite set-up adopts or starts a window manager and
 * records in s_managed whether it really took a probe window over. SetUp skips the test when that
 * failed, and otherwise builds a connection, root events and screens for that test alone. What
 * createWindow and startClient make is remembered and released in TearDown.
 */
#include "X11DesktopFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace plim::x11test {

// Not deleted at the end of a suite: the QProcess destructor would kill openbox while later suites
// still need it.
QProcess* X11DesktopFixture::s_windowManager = nullptr;
// Shared by the suites built on this fixture. Once true, later set-ups return at once.
bool X11DesktopFixture::s_managed = false;

// DISPLAY alone does not tell: with another Qt platform plugin the widgets would not be X windows.
bool onVirtualDesktop()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QLatin1String("xcb");
}

// The condition is tested before the deadline, so it gets at least one try, and one more after the
// last round of events.
bool waitFor(const std::function<bool()>& done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The 20 ms limit keeps a steady stream of events from holding off the next test of the
        // condition.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // The order matters: the exit code means something only for a process that ended, and ended
    // normally. A program that cannot start or overruns 15 seconds gives false.
    return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {

// A window manager that has ended may leave its check window's id on the root: it runs only while
// that window exists and names itself.
bool windowManagerRunning(const X11Connection& connection)
{
    const auto check = connection.cardinal(connection.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    // A stale id on the root names a window that no longer answers with itself, so the two values
    // differ.
    return check && connection.cardinal(*check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) == check;
}

bool managed(const X11Connection& connection, std::uint32_t window)
{
    const auto clients = connection.cardinals(connection.root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return clients && std::find(clients->begin(), clients->end(), window) != clients->end();
}

// The window manager announces itself before it takes windows over: it is ready once a window
// mapped now ends up managed. A window mapped in between stays unmanaged, so the probe is made
// again until one is taken.
bool windowManagerReady(const X11Connection& connection)
{
    // Each probe gets one second within 20 seconds overall, so about twenty are tried. Waiting
    // longer on one probe would not help if it was mapped too early.
    xcb_connection_t* c = connection.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const xcb_window_t probe = xcb_generate_id(c);
        // The value mask is 0, so override-redirect stays off; with it on, the window manager
        // would leave the probe alone.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, connection.root(), 0, 0, 10, 10, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, probe);
        connection.flush();
        const bool taken = waitFor([&] { return managed(connection, probe); }, 1000);
        // Destroyed whether taken or not, so that no probe stays on the desktop under test.
        xcb_destroy_window(c, probe);
        connection.flush();
        if (taken) {
            return true;
        }
    }
    return false;
}

} // namespace

void X11DesktopFixture::SetUpTestSuite()
{
    if (!onVirtualDesktop() || s_managed) {
        return;
    }
    const X11Connection connection;
    // A window manager already on the display is used as it is, and no exit handler is set to end
    // it.
    if (windowManagerRunning(connection)) {
        s_managed = windowManagerReady(connection);
        return;
    }
    // One window manager serves every suite of this program: openbox started a second time on
    // the same display does not take new clients over reliably. It ends with the program.
    // Without key bindings of its own, so it takes no key the hot-key tests want.
    static QTemporaryDir configFolder;
    const QString config = configFolder.filePath(QStringLiteral("rc.xml"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard></keyboard>
  <mouse><context name="Client"><mousebind button="Left" action="Press">
    <action name="Focus"/><action name="Raise"/></mousebind></context></mouse>
</openbox_config>
)");
        // Closing writes the buffered text out before openbox is started and reads it.
        file.close();
    }
    s_windowManager = new QProcess;
    s_windowManager->start(QStringLiteral("openbox"),
        { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config });
    // The steps run in order and stop at the first failure: process started, window manager
    // announced, probe taken over.
    s_managed = s_windowManager->waitForStarted(10000) && waitFor([&] { return windowManagerRunning(connection); })
        && windowManagerReady(connection);
    // Kept in a static because atexit takes a plain function, which can capture nothing. The
    // handler is registered after configFolder is built, so it runs before that folder is removed.
    static const pid_t windowManager = pid_t(s_windowManager->processId());
    std::atexit([] {
        // The id is 0 when openbox did not start, and kill with 0 would signal this program's
        // whole process group.
        if (windowManager > 0) {
            ::kill(windowManager, SIGTERM);
        }
    });
}

bool X11DesktopFixture::ensureWindowManager()
{
    SetUpTestSuite();
    return s_managed;
}

// Stops nothing, since the window manager must outlive the suite.
void X11DesktopFixture::TearDownTestSuite()
{
}

void X11DesktopFixture::SetUp()
{
    if (!onVirtualDesktop()) {
        GTEST_SKIP() << "no X display: run through scripts/vdesk";
    }
    if (!s_managed) {
        GTEST_SKIP() << "openbox did not start";
    }
    // X11Screens is built from the other two objects, so it comes last.
    m_connection = std::make_unique<X11Connection>();
    ASSERT_TRUE(m_connection->isValid());
    m_events = std::make_unique<X11RootEvents>();
    m_screens = std::make_unique<X11Screens>(*m_connection, *m_events);
}

// Also runs after a skipped SetUp, when both lists are empty and there is no connection to flush.
void X11DesktopFixture::TearDown()
{
    for (QProcess* client : m_clients) {
        client->kill();
        client->waitForFinished(5000);
        delete client;
    }
    m_clients.clear();
    for (const std::uint32_t window : m_windows) {
        xcb_destroy_window(m_connection->connection(), window);
    }
    m_windows.clear();
    if (m_connection) {
        m_connection->flush();
    }
}

// Returns without waiting for the client to start or show a window. The fixture keeps ownership,
// so the caller must not delete the process.
QProcess* X11DesktopFixture::startClient(const QString& program, const QStringList& arguments)
{
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    m_clients.push_back(process);
    return process;
}

// Returns once the requests are sent, not once the window is managed; a test waits for that with
// waitFor and find.
std::uint32_t X11DesktopFixture::createWindow(const BareWindow& bare)
{
    xcb_connection_t* c = m_connection->connection();
    const xcb_window_t window = xcb_generate_id(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The values must follow the order of the mask bits: background pixel first, then
    // override-redirect.
    const std::uint32_t values[] = { screen->white_pixel, bare.overrideRedirect ? 1u : 0u };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_connection->root(), std::int16_t(bare.geometry.x()),
        std::int16_t(bare.geometry.y()), std::uint16_t(bare.geometry.width()), std::uint16_t(bare.geometry.height()),
        0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);

    const auto pid = std::uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_connection->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
        1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_connection->atom("_NET_WM_NAME"),
        m_connection->atom("UTF8_STRING"), 8, std::uint32_t(bare.title.size()), bare.title.constData());
    // Where the test put the window is where it stays: the window manager honours a position
    // the user asked for.
    std::uint32_t hints[18] = {};
    // 1 | 2 gives 3, both flags set. Only the first five of the 18 words are filled; the rest stay
    // zero.
    hints[0] = 1 | 2; // USPosition | USSize
    hints[1] = std::uint32_t(bare.geometry.x());
    hints[2] = std::uint32_t(bare.geometry.y());
    hints[3] = std::uint32_t(bare.geometry.width());
    hints[4] = std::uint32_t(bare.geometry.height());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
        hints);
    // An empty list writes no property at all, leaving the window manager to its default.
    auto atomList = [&](const char* property, const QByteArrayList& names) {
        std::vector<std::uint32_t> atoms;
        for (const QByteArray& name : names) {
            atoms.push_back(m_connection->atom(name.constData()));
        }
        if (!atoms.empty()) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_connection->atom(property), XCB_ATOM_ATOM, 32,
                std::uint32_t(atoms.size()), atoms.data());
        }
    };
    atomList("_NET_WM_WINDOW_TYPE", bare.types);
    atomList("_NET_WM_STATE", bare.states);
    if (bare.opacity) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_connection->atom("_NET_WM_WINDOW_OPACITY"),
            XCB_ATOM_CARDINAL, 32, 1, &*bare.opacity);
    }
    if (bare.strutPartial) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_connection->atom("_NET_WM_STRUT_PARTIAL"),
            XCB_ATOM_CARDINAL, 32, std::uint32_t(bare.strutPartial->size()), bare.strutPartial->data());
    }
    // Mapped last, so that the window manager finds the properties in place when it takes the
    // window.
    xcb_map_window(c, window);
    m_connection->flush();
    m_windows.push_back(window);
    return window;
}

void X11DesktopFixture::destroyWindow(std::uint32_t window)
{
    xcb_destroy_window(m_connection->connection(), window);
    m_connection->flush();
    // Forgotten here so that TearDown does not destroy the same id a second time.
    std::erase(m_windows, window);
}

std::optional<WindowInfo> X11DesktopFixture::find(std::uint32_t window, WindowListScope scope,
    DesktopElements desktop) const
{
    // The list is fetched anew on each call, so polling this through waitFor sees changes.
    for (const WindowInfo& info : m_screens->windowList(scope, desktop)) {
        if (info.windowNumber == window) {
            return info;
        }
    }
    return std::nullopt;
}

// When the process owns several windows, the first in list order is returned.
std::optional<WindowInfo> X11DesktopFixture::findOwnedBy(ProcessId pid) const
{
    for (const WindowInfo& info : m_screens->windowList(WindowListScope::onScreenOnly, DesktopElements::include)) {
        if (info.ownerPID == pid) {
            return info;
        }
    }
    return std::nullopt;
}

// A smaller number is nearer the front: a window at 0 is above one at 2. Two calls read two
// separate lists, so the stacking should have settled before their results are compared.
int X11DesktopFixture::position(std::uint32_t window) const
{
    const auto list = m_screens->windowList(WindowListScope::onScreenOnly, DesktopElements::include);
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index].windowNumber == window) {
            return int(index);
        }
    }
    return -1;
}

} // namespace plim::x11test
