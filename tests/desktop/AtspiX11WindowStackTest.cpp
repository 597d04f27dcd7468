// The window stack on a display of its own (a second Xvfb), so that the window manager can start
// after the stack was made, as when the program starts before the desktop's window manager.
#include "AtspiDesktopFixture.h"
#include "platform/linux/AtspiX11WindowStack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace plim {
namespace {

using atspitest::waitFor;

std::string describe(const std::vector<AtspiStackedWindow>& windows)
{
    std::ostringstream text;
    for (const AtspiStackedWindow& window : windows) {
        const auto rect = [&](const Rect& frame) {
            text << frame.minX() << ',' << frame.minY() << ' ' << frame.width() << 'x' << frame.height();
        };
        text << "pid " << window.pid << " frame ";
        rect(window.frame);
        text << " outer ";
        rect(window.outerFrame);
        text << '\n';
    }
    return text.str();
}

// Top-level windows made straight on a display by a client of the test's own, as an application
// or a window manager would leave them.
class X11Client {
public:
    explicit X11Client(const QByteArray& display)
        : m_connection(xcb_connect(display.constData(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~X11Client() { xcb_disconnect(m_connection); }
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }

    xcb_window_t create(Rect frame, bool inputOnly)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, inputOnly ? 0 : XCB_COPY_FROM_PARENT, window, m_root,
            std::int16_t(frame.minX()), std::int16_t(frame.minY()), std::uint16_t(frame.width()),
            std::uint16_t(frame.height()), 0,
            inputOnly ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            0, nullptr);
        return window;
    }
    void map(xcb_window_t window) { xcb_map_window(m_connection, window); }
    void unmap(xcb_window_t window) { xcb_unmap_window(m_connection, window); }
    // Values in the order of their mask bits, as X takes them.
    void configure(xcb_window_t window, std::uint16_t mask, const std::vector<std::uint32_t>& values)
    {
        xcb_configure_window(m_connection, window, mask, values.data());
    }
    void destroy(xcb_window_t window) { xcb_destroy_window(m_connection, window); }
    // An empty input shape: the pointer goes through the window to what lies below.
    void letClicksThrough(xcb_window_t window)
    {
        xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
            window, 0, 0, 0, nullptr);
    }
    void setCardinals(xcb_window_t window, const char* name, const std::vector<std::uint32_t>& values)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_CARDINAL, 32,
            std::uint32_t(values.size()), values.data());
    }
    void setStackingList(const std::vector<xcb_window_t>& bottomToTop)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CLIENT_LIST_STACKING"),
            XCB_ATOM_WINDOW, 32, std::uint32_t(bottomToTop.size()), bottomToTop.data());
    }
    // Returns once the server has carried out every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

class AtspiX11WindowStackTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        for (const char* program : { "Xvfb", "openbox", "xprop" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                GTEST_SKIP() << program << " is missing";
            }
        }
        // Xvfb picks a free display and writes its number on the given descriptor.
        m_server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        ASSERT_TRUE(m_server.waitForStarted(5000));
        QByteArray number;
        ASSERT_TRUE(waitFor([&] {
            number += m_server.readAllStandardOutput();
            return number.contains('\n');
        })) << "the second X server did not start";
        m_display = ':' + number.trimmed();
        // Its clients see only it, and stay off the accessibility bus of the shared desktop.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("QT_ACCESSIBILITY"));
        m_environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    }

    void TearDown() override
    {
        for (QProcess* process : { &m_client, &m_manager, &m_server }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(m_environment);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000)) << program.toStdString();
    }

    // Openbox on the second display, with no bindings of its own; false when it did not start.
    bool startWindowManager()
    {
        if (!m_managerConfig.isValid()) {
            return false;
        }
        QFile config(m_managerConfig.filePath(QStringLiteral("rc.xml")));
        if (!config.open(QIODevice::WriteOnly)) {
            return false;
        }
        config.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard><mouse></mouse></openbox_config>
)");
        config.close();
        m_manager.setProcessEnvironment(m_environment);
        m_manager.start(QStringLiteral("openbox"),
            { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config.fileName() });
        return m_manager.waitForStarted(5000)
            && waitFor([&] { return rootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"); });
    }

    // A root property of the second display as xprop prints it.
    QByteArray rootProperty(const char* name)
    {
        QProcess xprop;
        start(xprop, QStringLiteral("xprop"), { QStringLiteral("-root"), QString::fromLatin1(name) });
        if (!waitFor([&] { return xprop.state() == QProcess::NotRunning; })) {
            xprop.kill();
            xprop.waitForFinished(2000);
            return {};
        }
        return xprop.readAllStandardOutput();
    }

    QProcess m_server;
    QTemporaryDir m_managerConfig;
    QProcess m_manager;
    QProcess m_client;
    QByteArray m_display;
    QProcessEnvironment m_environment;
};

TEST_F(AtspiX11WindowStackTest, AWindowManagerThatStartsLaterStillGivesTheStackingOrder)
{
    // Made on a display that no window manager has run on yet.
    AtspiX11WindowStack stack(m_display);

    ASSERT_TRUE(startWindowManager()) << "openbox did not start";
    start(m_client, QStringLiteral(PLIM_QT_SAMPLE), {});
    // Once the manager has taken the window over, the root's own children are its frames, which
    // name no process: only the manager's list leads to the window of the sample.
    ASSERT_TRUE(waitFor([&] { return rootProperty("_NET_CLIENT_LIST_STACKING").contains("window id"); }))
        << "the sample window was not managed";

    std::optional<AtspiStackedWindow> sample;
    EXPECT_TRUE(waitFor([&] {
        for (const AtspiStackedWindow& window : stack.frontToBack()) {
            if (window.pid == ProcessId(m_client.processId())) {
                sample = window;
                return true;
            }
        }
        return false;
    })) << "the sample's window is not in the stack";
    if (sample) {
        EXPECT_EQ(sample->frame.size, (Size { 500, 400 }));
    }
}

TEST_F(AtspiX11WindowStackTest, ManyWindowsKeepTheirOrderFramesAndPidsWithoutTheOnesThePointerCannotReach)
{
    enum class Kind { shown, framed, unmapped, inputOnly, clickThrough };
    struct Case {
        Kind kind;
        bool listed;
    };
    // Repeated over 30 windows, every one with its own place, size and pid, so that an answer
    // credited to the wrong window shows.
    const Case cases[] = {
        { Kind::shown, true },
        { Kind::unmapped, true },
        { Kind::framed, true },
        { Kind::inputOnly, true },
        { Kind::clickThrough, true },
        { Kind::shown, false },
    };
    X11Client client(m_display);
    ASSERT_TRUE(client.isConnected());
    struct Made {
        xcb_window_t window;
        Case what;
        AtspiStackedWindow expected;
    };
    std::vector<Made> made; // bottom to top, as made
    for (int index = 0; index < 30; ++index) {
        const Case what = cases[index % std::size(cases)];
        const Rect frame(10 + 13 * index, 5 + 11 * index, 40 + index, 30 + 2 * index);
        const xcb_window_t window = client.create(frame, what.kind == Kind::inputOnly);
        client.setCardinals(window, "_NET_WM_PID", { std::uint32_t(1000 + index) });
        AtspiStackedWindow expected { frame, frame, ProcessId(1000 + index) };
        if (what.kind == Kind::framed) {
            const std::uint32_t left = 1 + index % 3, right = 2, top = 20 + index, bottom = 4;
            client.setCardinals(window, "_NET_FRAME_EXTENTS", { left, right, top, bottom });
            expected.outerFrame = Rect(frame.minX() - left, frame.minY() - top, frame.width() + left + right,
                frame.height() + top + bottom);
        }
        if (what.kind == Kind::clickThrough) {
            client.letClicksThrough(window);
        }
        if (what.kind != Kind::unmapped) {
            client.map(window);
        }
        made.push_back({ window, what, expected });
    }
    // Gone before the stack asks about it, as a window closed between the list and the questions.
    const xcb_window_t vanished = client.create(Rect(0, 0, 10, 10), false);
    client.destroy(vanished);
    client.sync();

    const auto reachable = [](const Made& window) {
        return window.what.kind == Kind::shown || window.what.kind == Kind::framed;
    };
    AtspiX11WindowStack stack(m_display);
    {
        SCOPED_TRACE("without a window manager's list: the root's children");
        std::vector<AtspiStackedWindow> expected;
        for (auto window = made.rbegin(); window != made.rend(); ++window) {
            if (reachable(*window)) {
                expected.push_back(window->expected);
            }
        }
        const std::vector<AtspiStackedWindow> windows = stack.frontToBack();
        EXPECT_EQ(windows, expected) << "got\n" << describe(windows) << "expected\n" << describe(expected);
    }
    {
        SCOPED_TRACE("a window manager's list: its order, not the root's, and only the windows it lists");
        // Every other window of the list raised to the top, with the vanished one among them.
        std::vector<xcb_window_t> bottomToTop;
        std::vector<const Made*> listed;
        for (int raised : { 0, 1 }) {
            for (std::size_t index = 0; index < made.size(); ++index) {
                if (made[index].what.listed && int(index % 2) == raised) {
                    bottomToTop.push_back(made[index].window);
                    listed.push_back(&made[index]);
                }
                if (raised == 1 && index == made.size() / 2) {
                    bottomToTop.push_back(vanished);
                }
            }
        }
        client.setStackingList(bottomToTop);
        client.sync();
        std::vector<AtspiStackedWindow> expected;
        for (auto window = listed.rbegin(); window != listed.rend(); ++window) {
            if (reachable(**window)) {
                expected.push_back((*window)->expected);
            }
        }
        ASSERT_FALSE(expected.empty());
        // Asked twice: the first call's answers, error ones included, leave nothing behind that
        // the next call would take for its own.
        for (int call = 0; call < 2; ++call) {
            const std::vector<AtspiStackedWindow> windows = stack.frontToBack();
            EXPECT_EQ(windows, expected) << "call " << call << " got\n"
                                         << describe(windows) << "expected\n"
                                         << describe(expected);
        }
    }
}

TEST_F(AtspiX11WindowStackTest, AStackAskedAgainShowsEveryChangeMadeSinceAsAFreshReadDoes)
{
    X11Client client(m_display);
    ASSERT_TRUE(client.isConnected());
    // Three overlapping windows, bottom to top, and a fourth not yet shown.
    std::vector<xcb_window_t> shown;
    for (int index = 0; index < 3; ++index) {
        shown.push_back(client.create(Rect(20 + 60 * index, 30 + 40 * index, 200, 150), false));
        client.setCardinals(shown.back(), "_NET_WM_PID", { std::uint32_t(2000 + index) });
        client.map(shown.back());
    }
    const xcb_window_t later = client.create(Rect(300, 250, 80, 60), false);
    client.setCardinals(later, "_NET_WM_PID", { 2100 });
    client.sync();

    AtspiX11WindowStack stack(m_display);
    std::vector<AtspiStackedWindow> before = stack.frontToBack();
    ASSERT_EQ(before.size(), 3u) << describe(before);
    // The same, reading its notices as they come (on this thread's event loop, which runs while
    // the test waits for each change) rather than when it is asked.
    AtspiX11WindowStack following(m_display);
    following.followChanges();
    ASSERT_EQ(describe(following.frontToBack()), describe(before));

    const auto fresh = [&] { return AtspiX11WindowStack(m_display).frontToBack(); };
    const auto pidMoved = [&](ProcessId pid) {
        return [&, pid](const std::vector<AtspiStackedWindow>& now) {
            const auto find = [pid](const std::vector<AtspiStackedWindow>& windows) {
                const auto found = std::find_if(windows.begin(), windows.end(),
                    [pid](const AtspiStackedWindow& window) { return window.pid == pid; });
                return found != windows.end() ? std::optional(found->frame) : std::nullopt;
            };
            return find(now) && find(now) != find(before);
        };
    };
    struct Change {
        const char* what;
        std::function<void()> make;
        // When the stack shows the change in full; a window manager takes its time.
        std::function<bool(const std::vector<AtspiStackedWindow>&)> done;
    };
    const auto differs = [&](const std::vector<AtspiStackedWindow>& now) { return now != before; };
    const Change changes[] = {
        { "a window moved", [&] { client.configure(shown[0], XCB_CONFIG_WINDOW_X, { 25 }); }, differs },
        { "a window resized", [&] { client.configure(shown[1], XCB_CONFIG_WINDOW_WIDTH, { 210 }); }, differs },
        { "a window raised above the others",
            [&] { client.configure(shown[0], XCB_CONFIG_WINDOW_STACK_MODE, { XCB_STACK_MODE_ABOVE }); }, differs },
        { "a window unmapped", [&] { client.unmap(shown[2]); }, differs },
        { "a window mapped", [&] { client.map(later); }, differs },
        { "a window destroyed", [&] { client.destroy(later); }, differs },
        { "a window mapped again", [&] { client.map(shown[2]); }, differs },
        { "a window let clicks through", [&] { client.letClicksThrough(shown[1]); }, differs },
        { "a window's pid changed", [&] { client.setCardinals(shown[0], "_NET_WM_PID", { 2200 }); }, differs },
        { "a window manager framed the windows", [&] { ASSERT_TRUE(startWindowManager()) << "openbox did not start"; },
            [&](const std::vector<AtspiStackedWindow>& now) {
                return now.size() == 2 && std::all_of(now.begin(), now.end(), [](const AtspiStackedWindow& window) {
                    return window.outerFrame != window.frame;
                });
            } },
        // Its client is not among the root's children: only the frame around it is.
        { "a framed client moved", [&] { client.configure(shown[0], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, { 90, 120 }); },
            pidMoved(ProcessId(2200)) },
        { "a framed client resized", [&] { client.configure(shown[2], XCB_CONFIG_WINDOW_HEIGHT, { 100 }); },
            differs },
        { "a framed client's pid changed", [&] { client.setCardinals(shown[2], "_NET_WM_PID", { 2300 }); }, differs },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        client.sync();
        ASSERT_TRUE(waitFor([&] { return change.done(fresh()); })) << "the change did not show:\n" << describe(fresh());
        QCoreApplication::processEvents();
        const std::vector<AtspiStackedWindow> kept = stack.frontToBack();
        const std::vector<AtspiStackedWindow> followed = following.frontToBack();
        const std::vector<AtspiStackedWindow> read = fresh();
        EXPECT_EQ(describe(kept), describe(read)) << "asked again, then read afresh";
        EXPECT_EQ(describe(followed), describe(read)) << "its notices read as they came, then read afresh";
        before = read;
    }
}

} // namespace
} // namespace plim
