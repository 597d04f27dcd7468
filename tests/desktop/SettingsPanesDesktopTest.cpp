// The settings pages of the real program change what they say at once: driven from outside
// through the accessibility bus and xdotool, as a user would, and checked where the change lands.
// Runs inside the virtual desktop (scripts/vdesk) with openbox.
#include "PlimProgramFixture.h"
#include "ScreenReview.h"

#include <QDir>

#include <QRegularExpression>

namespace plim {
namespace {

using test::activeWindowName;
using test::waitFor;

const QString checkBox = QStringLiteral("AXCheckBox");

class SettingsPanesDesktopTest : public test::PlimProgramFixture {
protected:
    SettingsPanesDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    // Brings the sample window to the front and puts `text` in its notes, selected, as the user
    // types it; with `copy` the user then copies it with Ctrl+C.
    static bool typeInSample(const QString& text, bool copy)
    {
        return test::xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Plim Qt Sample$"),
                   QStringLiteral("windowactivate"), QStringLiteral("--sync") })
            && waitFor([] { return activeWindowName() == QStringLiteral("Plim Qt Sample"); })
            && test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), text })
            && test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a") })
            && (!copy || test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+c") }));
    }

    bool recorded(const QString& text)
    {
        const std::vector<QString> texts = recordedTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The name of the control of the program's windows that has the keyboard focus, as a screen
    // reader reads it; empty while none has.
    QString focusedName()
    {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(accessibility, application)) {
            const auto focused = [&](const AXUIElement& element) {
                const AXResult<AXValue> value = accessibility.copyAttributeValue(element, QStringLiteral("AXFocused"));
                return value.ok() && value->asBool().value_or(false);
            };
            if (const std::optional<AXUIElement> control = atspitest::findElement(accessibility, window, focused, 400)) {
                return atspitest::stringOf(accessibility, *control, QStringLiteral("AXTitle")).value_or(QString());
            }
        }
        return {};
    }

    // The running program shows its settings window on `page`.
    void openSettings(const QString& page)
    {
        ASSERT_TRUE(startAgain({ QStringLiteral("--settings=") + page }));
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }))
            << "the settings window did not come to the front: " << activeWindowName().toStdString();
    }
};

// A person scrolls the Plimming page with the wheel: first with the pointer over the page until
// the delay slider comes into view, then on with the pointer resting over the slider. The page
// moves and the slider keeps its value.
TEST_F(SettingsPanesDesktopTest, TheWheelOverAPageScrollsItAndLeavesTheControlsUnderThePointerAlone)
{
    launch();
    openSettings(QStringLiteral("plimming"));
    std::optional<AXUIElement> slider;
    ASSERT_TRUE(waitFor([&] { return (slider = findControl(QStringLiteral("Text to picture delay"))).has_value(); }))
        << "no delay slider on the page";
    const auto value = [&]() -> std::optional<double> {
        const AXResult<AXValue> read = accessibility().copyAttributeValue(*slider, QStringLiteral("AXValue"));
        return read.ok() ? read->asNumber() : std::nullopt;
    };
    const auto frame = [&] { return atspitest::frameOf(accessibility(), *slider); };
    const std::optional<double> before = value();
    ASSERT_TRUE(before.has_value()) << "the slider tells no value";
    // Where the window ends on the screen.
    const QString geometry = QString::fromUtf8(test::runToEnd(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Plim Settings$"),
            QStringLiteral("getwindowgeometry"), QStringLiteral("--shell") })
                                                   .value_or(QByteArray()));
    const QRegularExpressionMatch y = QRegularExpression(QStringLiteral("^Y=(\\d+)$"), QRegularExpression::MultilineOption).match(geometry);
    const QRegularExpressionMatch height
        = QRegularExpression(QStringLiteral("^HEIGHT=(\\d+)$"), QRegularExpression::MultilineOption).match(geometry);
    ASSERT_TRUE(y.hasMatch() && height.hasMatch()) << geometry.toStdString();
    const double bottom = y.captured(1).toDouble() + height.captured(1).toDouble();
    std::optional<Rect> start = frame();
    ASSERT_TRUE(start.has_value());
    // Turns the wheel one notch with the pointer at `at` and waits for the slider to move up.
    const auto notch = [&](QPoint at) {
        const std::optional<Rect> was = frame();
        return test::xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                   QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("5") })
            && was && waitFor([&] {
                   const std::optional<Rect> now = frame();
                   return now && now->minY() < was->minY() - 10;
               }, 3000);
    };
    // The slider is below the window's end at first.
    for (int turn = 0; turn < 20 && start->maxY() > bottom - 40; ++turn) {
        ASSERT_TRUE(notch(QPoint(int(start->midX()), int(bottom) - 150))) << "the page did not scroll under the wheel";
        start = frame();
        ASSERT_TRUE(start.has_value());
    }
    ASSERT_LT(start->maxY(), bottom - 40) << "the slider never came into view";
    // The pointer rests on the slider: the next notch scrolls the page, not the slider.
    EXPECT_TRUE(notch(QPoint(int(start->midX()), int(start->midY())))) << "the page did not scroll with the pointer on the slider";
    EXPECT_EQ(value(), before) << "the wheel changed the slider passing under the pointer";
}

TEST_F(SettingsPanesDesktopTest, OpenAtLoginWritesTheAutostartEntryAndRemovesIt)
{
    launch();
    openSettings(QStringLiteral("about"));
    const QString entry = m_root.configHome() + QStringLiteral("/autostart/app.plim.Plim.desktop");
    ASSERT_FALSE(QFile::exists(entry));

    ASSERT_TRUE(waitFor([&] { return clickControl(QStringLiteral("Open at login"), checkBox); }))
        << "no \"Open at login\" switch on the page";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(entry); })) << "no autostart entry was written";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(file.readAll());
    // The session starts this very program, by its absolute path.
    const QString program = QFileInfo(programPath()).canonicalFilePath();
    EXPECT_TRUE(contents.contains(QStringLiteral("\nExec=") + program)) << contents.toStdString();
    EXPECT_TRUE(waitFor([&] { return controlChecked(QStringLiteral("Open at login"), checkBox); }));

    ASSERT_TRUE(clickControl(QStringLiteral("Open at login"), checkBox));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(entry); })) << "the autostart entry is still there";
    EXPECT_TRUE(waitFor([&] { return !controlChecked(QStringLiteral("Open at login"), checkBox); }));
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

// The applications never recorded show by the names their desktop entries give them, and by id
// only where no entry exists: KeePassXC is installed here, keepass2 is not.
TEST_F(SettingsPanesDesktopTest, NeverRecordedApplicationsShowByTheirEntrysName)
{
    const QString applications = m_root.dataHome() + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + QStringLiteral("/org.keepassxc.KeePassXC.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=KeePassXC\nExec=keepassxc\nIcon=gtk3-demo\n");
    entry.close();
    launch();
    openSettings(QStringLiteral("history"));
    ASSERT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("KeePassXC")).has_value(); }))
        << "the installed application is not named by its entry";
    EXPECT_TRUE(shownWindowWith(QStringLiteral("keepass2")).has_value()) << "an application not installed shows its id";
    EXPECT_FALSE(shownWindowWith(QStringLiteral("org.keepassxc.KeePassXC")).has_value());

    // The entry's icon stands before its name: the square left of the name is not the chip's
    // plain fill (gtk3-demo's icon, which the entry names, is a coloured picture).
    std::optional<Rect> name;
    ASSERT_TRUE(waitFor([&] {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            const std::optional<AXUIElement> label = atspitest::findElement(
                bus, window,
                [&](const AXUIElement& element) {
                    return atspitest::stringOf(bus, element, QStringLiteral("AXValue")) == QStringLiteral("KeePassXC");
                },
                400);
            if (label && (name = atspitest::frameOf(bus, *label)) && name->width() > 0) {
                return true;
            }
        }
        return false;
    }));
    const QImage screen = desktop::grabScreen();
    const QString path = desktop::saveForReview(screen, QStringLiteral("never-recorded-chips"));
    const QRgb fill = screen.pixel(int(name->minX()) - 26, int(name->midY()));
    int coloured = 0;
    for (int y = int(name->midY()) - 7; y <= int(name->midY()) + 7; ++y) {
        for (int x = int(name->minX()) - 21; x <= int(name->minX()) - 8; ++x) {
            const QRgb pixel = screen.pixel(x, y);
            coloured += std::abs(qRed(pixel) - qRed(fill)) + std::abs(qGreen(pixel) - qGreen(fill))
                    + std::abs(qBlue(pixel) - qBlue(fill))
                > 90;
        }
    }
    EXPECT_GT(coloured, 40) << "no icon before the name (saved at " << path.toStdString() << ")";
}

TEST_F(SettingsPanesDesktopTest, ACopyInAnApplicationExcludedOnTheHistoryPageIsNotRecorded)
{
    startQtSample();
    launch();
    // Copies made in the sample are recorded to begin with.
    ASSERT_TRUE(typeInSample(QStringLiteral("Recorded before"), true));
    ASSERT_TRUE(waitFor([&] { return recorded(QStringLiteral("Recorded before")); }))
        << "the sample's copy was never recorded";

    // "Add App…", tick the sample among the running applications, and confirm with Return.
    openSettings(QStringLiteral("history"));
    ASSERT_TRUE(waitFor([&] { return clickControl(QStringLiteral("Add App\u2026"), QStringLiteral("AXButton")); }))
        << "no \"Add App…\" button on the page";
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Exclude Apps"); }))
        << "the chooser did not open: " << activeWindowName().toStdString();
    // The chooser lists each application as a line of text: its name, marked when it runs.
    std::optional<AXUIElement> sample;
    ASSERT_TRUE(waitFor([&] {
        Accessibility& accessibility = this->accessibility();
        const AXUIElement application = accessibility.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(accessibility, application)) {
            if (atspitest::stringOf(accessibility, window, QStringLiteral("AXTitle")) != QStringLiteral("Exclude Apps")) {
                continue;
            }
            sample = atspitest::findElement(accessibility, window, [&](const AXUIElement& element) {
                return atspitest::stringOf(accessibility, element, QStringLiteral("AXValue"))
                    == QStringLiteral("PlimQtSample \u2014 running");
            }, 400);
        }
        return sample.has_value();
    })) << "the sample is not offered among the running applications";
    const std::optional<Rect> row = atspitest::frameOf(accessibility(), *sample);
    ASSERT_TRUE(row.has_value());
    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QString::number(int(row->midX())),
        QString::number(int(row->midY())), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
        QStringLiteral("space"), QStringLiteral("key"), QStringLiteral("Return") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }))
        << "the chooser did not close: " << activeWindowName().toStdString();

    // A copy in the sample now leaves no trace; one made by another program after it is recorded,
    // so the history has seen both changes of the clipboard. xclip names no application of its
    // own, so its copy is credited to the window in front: the sample must not be there then.
    ASSERT_TRUE(typeInSample(QStringLiteral("Never recorded"), true));
    ASSERT_TRUE(waitFor([] { return test::clipboardText() == QStringLiteral("Never recorded"); }));
    ASSERT_TRUE(test::xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Plim Settings$"),
        QStringLiteral("windowactivate"), QStringLiteral("--sync") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
    ASSERT_TRUE(test::setClipboardText("Recorded after"));
    ASSERT_TRUE(waitFor([&] { return recorded(QStringLiteral("Recorded after")); }))
        << "the copy made after it was never recorded";
    EXPECT_FALSE(recorded(QStringLiteral("Never recorded")));
    EXPECT_TRUE(recorded(QStringLiteral("Recorded before")));
}


// A keyboard user on the Keys page: Tab after Tab reaches the key recorders and then the history
// shortcut's, each saying its keys on the accessibility bus; Space starts recording, and the
// keys pressed next are what it says after.
TEST_F(SettingsPanesDesktopTest, AKeyboardUserTabsToTheHistoryShortcutHearsItsKeysAndRecordsNewOnes)
{
    launch();
    openSettings(QStringLiteral("keys"));
    const QString history = QStringLiteral("Clipboard history shortcut: Super+Shift+V");
    QStringList heard;
    for (int presses = 0; presses < 40 && !heard.contains(history); ++presses) {
        const QString before = focusedName();
        ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Tab") }));
        QString now;
        waitFor([&] { return (now = focusedName()) != before; }, 3000);
        heard.append(now);
    }
    ASSERT_TRUE(heard.contains(history)) << "Tab never reached the history shortcut: "
                                         << heard.join(QStringLiteral(" | ")).toStdString();
    for (const QString& key : { QStringLiteral("Copy key: C"), QStringLiteral("Copy + screenshot key: S"),
             QStringLiteral("Select key: R"), QStringLiteral("Paste key: V"), QStringLiteral("Comment key: N") }) {
        EXPECT_TRUE(heard.contains(key)) << key.toStdString() << " was never heard";
    }

    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    ASSERT_TRUE(waitFor([&] { return focusedName() == QStringLiteral("Clipboard history shortcut: Recording"); }))
        << "Space did not start recording: " << focusedName().toStdString();
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+h") }));
    EXPECT_TRUE(waitFor([&] { return focusedName() == QStringLiteral("Clipboard history shortcut: Super+Shift+H"); }))
        << "the recorder says " << focusedName().toStdString();
}

} // namespace
} // namespace plim
