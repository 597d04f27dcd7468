// The running applications of a real X desktop with a window manager (openbox): the frontmost
// application, activation, launch and end notifications, /proc details, the file manager over
// D-Bus and the desktop settings. Runs inside the virtual desktop (scripts/vdesk).
#include "X11DesktopFixture.h"

#include "platform/linux/X11Workspace.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include <unistd.h>

namespace plim::x11test {
namespace {

class X11WorkspaceTest : public X11DesktopFixture {
protected:
    void SetUp() override
    {
        X11DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_workspace = std::make_unique<X11Workspace>(*m_connection, *m_events);
    }
    void TearDown() override
    {
        m_workspace.reset();
        X11DesktopFixture::TearDown();
    }

    std::optional<ProcessId> frontmostPid() const
    {
        const auto front = m_workspace->frontmostApplication();
        return front ? std::optional<ProcessId>(front->processIdentifier) : std::nullopt;
    }

    std::unique_ptr<X11Workspace> m_workspace;
};

TEST_F(X11WorkspaceTest, TheFrontmostApplicationFollowsActivation)
{
    std::vector<ProcessId> activated;
    ObserverToken observation = m_workspace->observe(WorkspaceNotificationKind::didActivateApplication,
        [&](const WorkspaceNotification& notification) {
            ASSERT_TRUE(notification.application);
            activated.push_back(notification.application->processIdentifier);
        });
    auto heard = [&](ProcessId pid) { return std::find(activated.begin(), activated.end(), pid) != activated.end(); };

    QProcess* demo = startClient(QStringLiteral("gtk3-demo"), {});
    ASSERT_TRUE(demo->waitForStarted(10000));
    const auto demoPid = ProcessId(demo->processId());
    BareWindow bare;
    bare.geometry = QRect(100, 100, 300, 200);
    const std::uint32_t own = createWindow(bare);
    ASSERT_TRUE(waitFor([&] { return findOwnedBy(demoPid) && find(own); }));

    // The user clicks our window.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QString::number(own) }));
    ASSERT_TRUE(waitFor([&] { return frontmostPid() == ProcessId(getpid()); }));
    // The window manager may have put our new window in front already, when it was mapped.
    EXPECT_TRUE(waitFor([&] { return heard(ProcessId(getpid())); }));

    // The program brings the demo forward.
    EXPECT_TRUE(m_workspace->activate(demoPid));
    ASSERT_TRUE(waitFor([&] { return frontmostPid() == demoPid; }));
    EXPECT_TRUE(waitFor([&] { return !activated.empty() && activated.back() == demoPid; }));
    EXPECT_EQ(position(findOwnedBy(demoPid)->windowNumber), 0);

    // A process without windows cannot be activated.
    EXPECT_FALSE(m_workspace->activate(ProcessId(999999)));
}

TEST_F(X11WorkspaceTest, ARunningApplicationIsDescribedFromItsWindowsAndProc)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    QProcess* demo = startClient(QStringLiteral("gtk3-demo"), {});
    ASSERT_TRUE(demo->waitForStarted(10000));
    const auto demoPid = ProcessId(demo->processId());
    // A client is listed once its window is managed; it names its application on its window,
    // which may come a moment after the window (its program alone names it before that).
    std::optional<RunningApplication> application;
    ASSERT_TRUE(waitFor([&] {
        const std::vector<RunningApplication> listed = m_workspace->runningApplications();
        const bool managed = std::any_of(listed.cbegin(), listed.cend(),
            [&](const RunningApplication& each) { return each.processIdentifier == demoPid; });
        application = m_workspace->runningApplication(demoPid);
        return managed && application && application->bundleIdentifier;
    }));

    EXPECT_EQ(application->processIdentifier, demoPid);
    EXPECT_FALSE(application->isTerminated);
    // gtk3-demo calls itself org.gtk.Demo; it is installed as gtk3-demo.desktop, which its
    // window class and its program find, so it is known by that entry's id, name and file.
    EXPECT_EQ(application->bundleIdentifier, QStringLiteral("gtk3-demo"));
    EXPECT_EQ(application->localizedName, QStringLiteral("GTK+ Demo"));
    ASSERT_TRUE(application->bundlePath);
    EXPECT_EQ(QFileInfo(*application->bundlePath).fileName(), QStringLiteral("gtk3-demo.desktop"));
    ASSERT_TRUE(application->executablePath);
    EXPECT_EQ(QFileInfo(*application->executablePath).fileName(), QStringLiteral("gtk3-demo"));
    ASSERT_TRUE(application->launchDate);
    EXPECT_GE(application->launchDate->millisecondsSince1970(), before.toMSecsSinceEpoch());
    // The start alone, read without describing the application, is the same.
    EXPECT_EQ(m_workspace->launchDate(demoPid), application->launchDate);

    bool listed = false;
    for (const RunningApplication& each : m_workspace->runningApplications()) {
        listed = listed || each.processIdentifier == demoPid;
    }
    EXPECT_TRUE(listed);
    const auto same = m_workspace->runningApplications(*application->bundleIdentifier);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same.front().processIdentifier, demoPid);
    EXPECT_TRUE(m_workspace->runningApplications(QStringLiteral("no.such.application")).empty());
}

TEST_F(X11WorkspaceTest, LaunchAndEndAreAnnouncedAndAnEndedApplicationIsStillDescribed)
{
    std::vector<WorkspaceNotification> launched;
    std::vector<WorkspaceNotification> ended;
    ObserverToken onLaunch = m_workspace->observe(WorkspaceNotificationKind::didLaunchApplication,
        [&](const WorkspaceNotification& notification) { launched.push_back(notification); });
    ObserverToken onEnd = m_workspace->observe(WorkspaceNotificationKind::didTerminateApplication,
        [&](const WorkspaceNotification& notification) { ended.push_back(notification); });

    QProcess* demo = startClient(QStringLiteral("gtk3-demo"), {});
    ASSERT_TRUE(demo->waitForStarted(10000));
    const auto demoPid = ProcessId(demo->processId());
    auto announced = [&](const std::vector<WorkspaceNotification>& list) {
        for (const WorkspaceNotification& notification : list) {
            if (notification.application && notification.application->processIdentifier == demoPid) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return announced(launched); }));
    ASSERT_TRUE(m_workspace->runningApplication(demoPid));
    EXPECT_TRUE(m_workspace->isProcessRunning(demoPid));

    demo->kill();
    ASSERT_TRUE(demo->waitForFinished(10000));
    ASSERT_TRUE(waitFor([&] { return announced(ended); }));
    EXPECT_TRUE(ended.back().application->isTerminated);
    EXPECT_FALSE(m_workspace->isProcessRunning(demoPid));
    const std::optional<RunningApplication> after = m_workspace->runningApplication(demoPid);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isTerminated);
    EXPECT_FALSE(m_workspace->launchDate(demoPid));
}

TEST_F(X11WorkspaceTest, ProcessProbe)
{
    EXPECT_TRUE(m_workspace->isProcessRunning(m_workspace->currentProcessIdentifier()));
    EXPECT_EQ(m_workspace->currentProcessIdentifier(), ProcessId(getpid()));
    // The init process belongs to another user here, and still runs.
    EXPECT_TRUE(m_workspace->isProcessRunning(1));
    for (const ProcessId pid : { 0, -1, -4242 }) {
        EXPECT_FALSE(m_workspace->isProcessRunning(pid)) << pid;
    }
}

// A file manager on the session bus that remembers what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown = uris;
    }
};

TEST_F(X11WorkspaceTest, FilesAreRevealedThroughTheFileManagerAsFileLinks)
{
    // The file manager runs in a thread of its own, as another process would answer.
    QThread thread;
    FakeFileManager manager;
    manager.moveToThread(&thread);
    thread.start();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-files"));
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    QTemporaryDir folder;
    // A name a shell would split and expand must arrive unchanged.
    const QString odd = folder.path() + QStringLiteral("/it's $(here) *ü.md");
    const QString plain = folder.path() + QStringLiteral("/plain.txt");
    EXPECT_TRUE(m_workspace->activateFileViewerSelecting({ odd, plain }));
    EXPECT_FALSE(m_workspace->activateFileViewerSelecting({}));

    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-files"));
    thread.quit();
    thread.wait();
    ASSERT_EQ(manager.shown.size(), 2);
    EXPECT_EQ(QUrl(manager.shown[0]).toLocalFile(), odd);
    EXPECT_EQ(QUrl(manager.shown[1]).toLocalFile(), plain);
}

// Publishes desktop settings the way a settings daemon does.
class SettingsManager {
public:
    SettingsManager(const X11Connection& connection, const QByteArray& settings)
        : m_connection(connection)
    {
        xcb_connection_t* c = connection.connection();
        m_window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, connection.root(), -10, -10, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        publish(settings);
        xcb_set_selection_owner(c, m_window, connection.atom("_XSETTINGS_S0"), XCB_CURRENT_TIME);
        connection.flush();
    }
    // Changes the settings in place, as a daemon does when the user changes one.
    void publish(const QByteArray& settings)
    {
        const std::uint32_t type = m_connection.atom("_XSETTINGS_SETTINGS");
        xcb_change_property(m_connection.connection(), XCB_PROP_MODE_REPLACE, m_window, type, type, 8,
            std::uint32_t(settings.size()), settings.constData());
        // A round trip: the server has taken the change when this returns.
        xcb_connection_t* c = m_connection.connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~SettingsManager()
    {
        xcb_destroy_window(m_connection.connection(), m_window);
        m_connection.flush();
    }

private:
    const X11Connection& m_connection;
    std::uint32_t m_window = 0;
};

QByteArray settingsProperty(int enableAnimations, const QByteArray& theme)
{
    QByteArray data("\0\0\0\0\1\0\0\0\2\0\0\0", 12);
    auto u32 = [&](std::uint32_t value) {
        for (int index = 0; index < 4; ++index) {
            data.append(char((value >> (8 * index)) & 0xff));
        }
    };
    auto name = [&](char type, const QByteArray& text) {
        data.append(type);
        data.append('\0');
        data.append(char(text.size() & 0xff));
        data.append(char(text.size() >> 8));
        data.append(text);
        data.append((4 - text.size() % 4) % 4, '\0');
        u32(0);
    };
    name(0, "Gtk/EnableAnimations");
    u32(std::uint32_t(enableAnimations));
    name(1, "Net/ThemeName");
    u32(std::uint32_t(theme.size()));
    data.append(theme);
    data.append((4 - theme.size() % 4) % 4, '\0');
    return data;
}

// The settings are kept between the server's announcements (the aim outline asks at every move)
// and follow each of them: a manager that starts, one that changes its settings, one that goes.
TEST_F(X11WorkspaceTest, ReduceMotionAndTheLookComeFromTheDesktopSettings)
{
    EXPECT_FALSE(m_workspace->accessibilityDisplayShouldReduceMotion()) << "no settings daemon: no wish";
    struct Case {
        int animations;
        QByteArray theme;
        bool reduceMotion;
        Appearance appearance;
    };
    const auto shows = [&](const Case& test) {
        return m_workspace->accessibilityDisplayShouldReduceMotion() == test.reduceMotion
            && m_workspace->effectiveAppearance() == test.appearance;
    };
    const std::vector<Case> cases { Case { 0, "Adwaita-dark", true, Appearance::dark },
        Case { 1, "Adwaita", false, Appearance::light }, Case { 1, "Yaru-Dark", false, Appearance::dark } };
    for (const Case& test : cases) {
        const SettingsManager manager(*m_connection, settingsProperty(test.animations, test.theme));
        EXPECT_TRUE(waitFor([&] { return shows(test); })) << test.theme.constData();
    }
    const Case light = cases[1];
    const Case dark = cases[0];
    {
        SettingsManager manager(*m_connection, settingsProperty(light.animations, light.theme));
        ASSERT_TRUE(waitFor([&] { return shows(light); }));
        // Changed by the manager: the kept answer stands until the change is announced.
        manager.publish(settingsProperty(dark.animations, dark.theme));
        EXPECT_TRUE(shows(light)) << "asked the server instead of keeping the answer";
        EXPECT_TRUE(waitFor([&] { return shows(dark); }));
    }
    // The manager gone, so is its wish.
    EXPECT_TRUE(waitFor([&] { return !m_workspace->accessibilityDisplayShouldReduceMotion(); }));
}

// A compositing manager that starts and stops while the program runs: the answer is kept between
// the server's announcements (no question to the server at each paint of an overlay) and follows
// each of them.
TEST_F(X11WorkspaceTest, TheCompositingManagerIsSeenToStartAndStop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        GTEST_SKIP() << "xcompmgr is not installed (scripts/setup installs it)";
    }
    ASSERT_FALSE(m_workspace->compositesWindows()) << "a compositing manager runs on the bare desktop";
    const std::uint32_t selection = m_connection->atom("_NET_WM_CM_S0");
    const auto owned = [&] {
        xcb_connection_t* c = m_connection->connection();
        const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
        return owner && owner->owner != XCB_WINDOW_NONE;
    };
    // Waits for the server to see the change without reading the announcement of it.
    const auto serverSays = [&](bool wanted) {
        QDeadlineTimer deadline(15000);
        while (owned() != wanted) {
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(10);
        }
        return true;
    };

    QProcess compositor;
    const auto stop = qScopeGuard([&] {
        compositor.terminate();
        if (!compositor.waitForFinished(5000)) {
            compositor.kill();
            compositor.waitForFinished(5000);
        }
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        compositor.start(QStringLiteral("xcompmgr"), {});
        ASSERT_TRUE(compositor.waitForStarted(5000));
        ASSERT_TRUE(serverSays(true)) << "xcompmgr never took over";
        EXPECT_FALSE(m_workspace->compositesWindows()) << "asked the server instead of keeping the answer";
        EXPECT_TRUE(waitFor([&] { return m_workspace->compositesWindows(); }));

        compositor.kill();
        ASSERT_TRUE(compositor.waitForFinished(5000));
        ASSERT_TRUE(serverSays(false));
        EXPECT_TRUE(waitFor([&] { return !m_workspace->compositesWindows(); }));
    }
}

} // namespace
} // namespace plim::x11test

#include "X11WorkspaceTest.moc"
