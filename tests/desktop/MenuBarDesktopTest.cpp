// The status-area icon and its popover on a real X server, driven only from outside the program:
// once with an XEmbed tray (trayer's panel) and once with a status notifier watcher and host that
// this test itself serves on the session bus. The popover is read and clicked through the
// accessibility bus; a recent item clicked there is pasted into a GTK entry. Runs inside the
// virtual desktop (scripts/vdesk) with openbox.
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"
#include "StatusTray.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace plim {
namespace {

using test::activeWindowName;
using test::runToEnd;
using test::waitFor;
using test::xdotool;

// The desktop's side of status notifier items: the watcher items register with, which also says
// that a host shows them. It records every item that registers.
class TestStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    static inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

    // Takes the watcher's name on the session bus; false when someone else holds it.
    bool serve()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                       | QDBusConnection::ExportAllSignals)
            && bus.registerService(service);
    }

    ~TestStatusNotifierWatcher() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(service);
        bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

public slots:
    void RegisterStatusNotifierItem(const QString& item, const QDBusMessage& message)
    {
        // An item names its bus connection, or only its path on the caller's connection.
        m_items.push_back(item.startsWith(QLatin1Char('/')) ? message.service() : item);
        emit StatusNotifierItemRegistered(m_items.back());
    }
    void RegisterStatusNotifierHost(const QString&) { }

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

enum class Tray { xembed, statusNotifier };

class MenuBarDesktopTest : public test::PlimProgramFixture, public ::testing::WithParamInterface<Tray> {
protected:
    MenuBarDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!test::GtkEntryDemo::installed()) {
            GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
        }
        if (GetParam() == Tray::xembed && !test::StatusTray::installed()) {
            GTEST_SKIP() << "trayer is not installed (package trayer)";
        }
    }

    // Puts a status area on the desktop before the program starts.
    void startTray()
    {
        if (GetParam() == Tray::xembed) {
            ASSERT_TRUE(m_tray.start()) << "trayer's panel never showed";
        } else {
            ASSERT_TRUE(m_watcher.serve()) << "the session bus refused the watcher's name";
        }
    }

    // The icon is there: embedded in the panel, or registered with the watcher.
    bool iconShows()
    {
        if (GetParam() == Tray::xembed) {
            return test::StatusTray::icon().has_value();
        }
        return !m_watcher.items().isEmpty();
    }

    // The user clicks the icon: on the panel, or through the host, which asks the item to act.
    bool clickIcon()
    {
        if (GetParam() == Tray::xembed) {
            return test::StatusTray::clickIcon();
        }
        QDBusMessage activate = QDBusMessage::createMethodCall(m_watcher.items().front(),
            QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        activate << 640 << 0;
        return QDBusConnection::sessionBus().send(activate);
    }

    // The control of the popover that the accessibility bus names `title`.
    std::optional<AXUIElement> popoverControl(const QString& title)
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            const auto named = [&](const AXUIElement& element) {
                return atspitest::stringOf(bus, element, QStringLiteral("AXTitle")) == title;
            };
            if (auto control = atspitest::findElement(bus, window, named, 400)) {
                return control;
            }
        }
        return std::nullopt;
    }

    // The popover is the one visible window of the program that is as wide as its column (the
    // embedded icon carries the same name).
    static bool popoverMapped()
    {
        const QByteArray geometry = runToEnd(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Plim$"),
                QStringLiteral("getwindowgeometry"), QStringLiteral("%@") })
                                        .value_or(QByteArray());
        return geometry.contains("Geometry: 340x");
    }

    // Opens the popover and waits until it lists `title`.
    bool openPopoverShowing(const QString& title)
    {
        return waitFor([&] { return !popoverMapped(); }) && clickIcon()
            && waitFor([&] { return popoverMapped() && popoverControl(title).has_value(); });
    }

    bool clickControl(const QString& title)
    {
        const std::optional<AXUIElement> control = popoverControl(title);
        const std::optional<Rect> frame = control ? atspitest::frameOf(accessibility(), *control) : std::nullopt;
        return frame
            && xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
                QString::number(int(frame->midY())), QStringLiteral("click"), QStringLiteral("1") });
    }

    bool recorded(const QString& text)
    {
        return waitFor([&] {
            const auto texts = recordedTexts();
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        });
    }

    test::StatusTray m_tray;
    TestStatusNotifierWatcher m_watcher;
    test::GtkEntryDemo m_demo;
};

// Every opening after the first comes quickly after the popover closed on a chosen action, as a
// user who goes straight back to the icon does.
TEST_P(MenuBarDesktopTest, EveryWayInWorksFromTheIcon)
{
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> entry = m_demo.entry(accessibility(), false);
    ASSERT_TRUE(entry) << "the entry never showed on the accessibility bus";
    startTray();
    launch();
    ASSERT_TRUE(waitFor([&] { return iconShows(); })) << "the icon never showed in the status area";

    for (int i = 0; i < 6; ++i) {
        const QString text = QStringLiteral("menu note %1").arg(i);
        ASSERT_TRUE(test::setClipboardText(text.toUtf8()));
        ASSERT_TRUE(recorded(text)) << "the program never recorded " << text.toStdString();
    }

    ASSERT_TRUE(openPopoverShowing(QStringLiteral("menu note 5"))) << "a click on the icon opened no popover";
    // The five most recent, and not the sixth.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(popoverControl(QStringLiteral("menu note %1").arg(i)).has_value()) << "no row for note " << i;
    }
    EXPECT_FALSE(popoverControl(QStringLiteral("menu note 0")).has_value());
    ASSERT_TRUE(popoverControl(QStringLiteral("Settings\u2026")).has_value());

    ASSERT_TRUE(clickControl(QStringLiteral("menu note 3")));
    EXPECT_TRUE(waitFor([] { return !popoverMapped(); })) << "the popover stayed open after a restore";
    EXPECT_TRUE(waitFor([] { return test::clipboardText() == QStringLiteral("menu note 3"); }))
        << "the clipboard holds " << test::clipboardText().toStdString();
    ASSERT_TRUE(waitFor([&] {
        xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Entry Buffer$"),
            QStringLiteral("windowactivate") });
        return activeWindowName() == test::GtkEntryDemo::title;
    }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v") }));
    QString pasted;
    EXPECT_TRUE(waitFor([&] {
        pasted = atspitest::stringOf(accessibility(), *entry, QStringLiteral("AXValue")).value_or(QString());
        return pasted == QStringLiteral("menu note 3");
    })) << "the entry holds " << pasted.toStdString();

    ASSERT_TRUE(openPopoverShowing(QStringLiteral("Settings\u2026")));
    ASSERT_TRUE(clickControl(QStringLiteral("Settings\u2026")));
    EXPECT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }))
        << "the settings window did not come to the front; active: " << activeWindowName().toStdString();

    // With an icon to click, starting the program again toggles the history window.
    const auto startAgain = [&] {
        QProcess second;
        second.start(programPath(), {});
        return second.waitForStarted(5000) && waitFor([&] { return second.state() == QProcess::NotRunning; })
            && second.exitCode() == 0;
    };
    const auto historyShows = [] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^History$") });
    };
    ASSERT_TRUE(startAgain());
    EXPECT_TRUE(waitFor(historyShows)) << "a second start did not open the history";
    EXPECT_FALSE(popoverMapped());
    ASSERT_TRUE(startAgain());
    EXPECT_TRUE(waitFor([&] { return !historyShows(); })) << "a third start did not close the history";

    ASSERT_TRUE(openPopoverShowing(QStringLiteral("Quit Plim")));
    ASSERT_TRUE(clickControl(QStringLiteral("Quit Plim")));
    ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; })) << "Quit did not end the program";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
}

// Without any status area the program says so once, and a second start opens its menu at the
// pointer.
class NoStatusAreaDesktopTest : public test::PlimProgramFixture {
protected:
    NoStatusAreaDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }
};

TEST_F(NoStatusAreaDesktopTest, SaysSoAndOpensTheMenuOnASecondStart)
{
    launch();
    EXPECT_TRUE(waitFor([&] { return programErrors().contains("no status area on this desktop"); }))
        << "the program did not tell that its icon has nowhere to show";
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300") }));
    const auto startAgain = [&] {
        QProcess second;
        second.start(programPath(), {});
        return second.waitForStarted(5000) && waitFor([&] { return second.state() == QProcess::NotRunning; })
            && second.exitCode() == 0;
    };
    const auto menuShows = [] {
        return runToEnd(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Plim$"),
                QStringLiteral("getwindowgeometry"), QStringLiteral("%@") })
            .value_or(QByteArray())
            .contains("Geometry: 340x");
    };
    ASSERT_TRUE(startAgain());
    ASSERT_TRUE(waitFor(menuShows)) << "a second start opened no menu";
    EXPECT_EQ(programErrors().count("no status area on this desktop"), 1);
    // The menu has the keyboard: Escape closes it, Ctrl+, opens the settings from it.
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim"); }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    EXPECT_TRUE(waitFor([&] { return !menuShows(); })) << "Escape did not close the menu";
    ASSERT_TRUE(startAgain());
    ASSERT_TRUE(waitFor(menuShows));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim"); }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+comma") }));
    EXPECT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }))
        << "Ctrl+, did not open the settings; active: " << activeWindowName().toStdString();
    EXPECT_FALSE(menuShows());
}

INSTANTIATE_TEST_SUITE_P(Trays, MenuBarDesktopTest, ::testing::Values(Tray::xembed, Tray::statusNotifier),
    [](const auto& info) { return info.param == Tray::xembed ? std::string("xembed") : std::string("statusNotifier"); });

} // namespace
} // namespace plim

#include "MenuBarDesktopTest.moc"
