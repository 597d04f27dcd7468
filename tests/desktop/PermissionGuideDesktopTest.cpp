// A new user on a desktop where nobody has turned assistive technologies on: the accessibility
// bus is up but disabled. The real program starts for the first time, its permission guide opens
// by itself, its "Turn On" button (found and read through the accessibility bus, pressed with
// xdotool) enables the bus, the user goes on from the finish page, and the aim then reads
// applications: one started afterwards (gtk3-demo) and one that was already running (l3afpad).
// Runs inside the virtual desktop (scripts/vdesk, best with VDESK_A11Y=off); the test disables
// the bus itself when it is on and puts it back afterwards.
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"
#include "ScreenReview.h"

#include <QFile>
#include <QTemporaryDir>

namespace plim {
namespace {

using test::waitFor;
using test::xdotool;

// The bus's switch as another program reads it (dbus-send); none when it cannot be read.
std::optional<bool> busEnabled()
{
    const std::optional<QByteArray> reply = test::runToEnd(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
            QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled") });
    if (!reply) {
        return std::nullopt;
    }
    if (reply->contains("boolean true")) {
        return true;
    }
    if (reply->contains("boolean false")) {
        return false;
    }
    return std::nullopt;
}

bool setBusEnabled(bool enabled)
{
    return test::runToEnd(QStringLiteral("dbus-send"),
               { QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                   QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                   QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                   enabled ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false") })
        .has_value();
}

class PermissionGuideDesktopTest : public test::PlimProgramFixture {
protected:
    PermissionGuideDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const std::optional<bool> enabled = busEnabled();
        if (!enabled) {
            GTEST_SKIP() << "the accessibility bus cannot be asked (dbus-send)";
        }
        m_wasEnabled = *enabled;
        ASSERT_TRUE(setBusEnabled(false));
        ASSERT_EQ(busEnabled(), false);
        // A first start: the user has said to keep a history, nothing more.
        QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" } })");
        // GNOME's key, which the program also sets, stays in this run's memory.
        qputenv("GSETTINGS_BACKEND", "memory");
    }

    void TearDown() override
    {
        PlimProgramFixture::TearDown();
        qunsetenv("GSETTINGS_BACKEND");
        if (m_wasEnabled) {
            setBusEnabled(*m_wasEnabled);
        }
    }

    // A button of the guide's window as a screen reader finds it: shown, by its title.
    // The user ends the guide on its finish page with the button of that title.
    bool endGuideWith(const QString& title)
    {
        std::optional<AXUIElement> button;
        if (!waitFor([&] { return (button = guideButton(title)).has_value(); })) {
            return false;
        }
        const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *button);
        return frame
            && xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
                QString::number(int(frame->midY())), QStringLiteral("click"), QStringLiteral("1") });
    }

    std::optional<AXUIElement> guideButton(const QString& title)
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            if (atspitest::stringOf(bus, window, QStringLiteral("AXTitle")) != QStringLiteral("Plim permission guide")) {
                continue;
            }
            const auto button = atspitest::withRole(bus, QStringLiteral("AXButton"), title);
            const auto shownButton = [&](const AXUIElement& element) {
                if (!button(element)) {
                    return false;
                }
                const std::optional<Rect> frame = atspitest::frameOf(bus, element);
                return frame && frame->width() > 0 && frame->height() > 0;
            };
            if (auto found = atspitest::findElement(bus, window, shownButton, 400)) {
                return found;
            }
        }
        return std::nullopt;
    }

    // The frames of the guide's window and of the element in it that shows `text`, if both are
    // on screen.
    std::optional<std::pair<Rect, Rect>> guideAndText(const QString& text)
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            if (atspitest::stringOf(bus, window, QStringLiteral("AXTitle")) != QStringLiteral("Plim permission guide")) {
                continue;
            }
            const std::optional<AXUIElement> found = atspitest::findElement(
                bus, window,
                [&](const AXUIElement& element) {
                    for (const QString& attribute : { QStringLiteral("AXValue"), QStringLiteral("AXTitle") }) {
                        if (atspitest::stringOf(bus, element, attribute) == text) {
                            return true;
                        }
                    }
                    return false;
                },
                400);
            const std::optional<Rect> windowFrame = atspitest::frameOf(bus, window);
            const std::optional<Rect> textFrame = found ? atspitest::frameOf(bus, *found) : std::nullopt;
            if (windowFrame && textFrame && textFrame->width() > 0) {
                return std::pair { *windowFrame, *textFrame };
            }
        }
        return std::nullopt;
    }

    // The instruction of the moment, `instruction`, is one line across its row, centred in it (its
    // symbol and words, as the screen shows them), not a narrow column of wrapped words.
    void expectInstructionAcrossItsRow(const QString& instruction)
    {
        std::optional<std::pair<Rect, Rect>> frames;
        ASSERT_TRUE(waitFor([&] { return (frames = guideAndText(instruction)).has_value(); }))
            << "the guide's instruction is not on the bus";
        const auto& [window, text] = *frames;
        const QImage screen = desktop::grabScreen();
        const QString path = desktop::saveForReview(screen, QStringLiteral("guide-instruction-row"));
        const int left = int(window.minX()) + 4;
        const int right = int(window.maxX()) - 5;
        const int top = int(text.minY());
        const int bottom = int(text.maxY()) - 1;
        ASSERT_TRUE(QRect(0, 0, screen.width(), screen.height()).contains(QRect(QPoint(left, top), QPoint(right, bottom))));
        // The row's background, at the window's edge, and the outermost pixels of another colour.
        const QRgb background = screen.pixel(left, (top + bottom) / 2);
        const auto differs = [&](QRgb pixel) {
            return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background))
                + std::abs(qBlue(pixel) - qBlue(background))
                > 60;
        };
        int inkLeft = right;
        int inkRight = left;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                if (differs(screen.pixel(x, y))) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
            }
        }
        const int width = right - left;
        EXPECT_GT(inkRight - inkLeft, width * 45 / 100)
            << "the instruction is drawn " << inkRight - inkLeft << " px wide in a row of " << width << " (saved at "
            << path.toStdString() << ")";
        EXPECT_LE(std::abs((inkLeft - left) - (right - inkRight)), 16)
            << "the instruction is not centred: " << inkLeft - left << " px to its left, " << right - inkRight
            << " px to its right (saved at " << path.toStdString() << ")";
        // One line, two at most: a column of wrapped words is many lines tall.
        EXPECT_LT(text.height(), 3 * 18) << "the instruction wraps into " << text.height() << " px of lines";
    }

    // Whether the guide's window is on screen: a hidden window stays on the bus without a frame.
    bool guideShown()
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            if (atspitest::stringOf(bus, window, QStringLiteral("AXTitle")) == QStringLiteral("Plim permission guide")) {
                const std::optional<Rect> frame = atspitest::frameOf(bus, window);
                return frame && frame->width() > 0 && frame->height() > 0;
            }
        }
        return false;
    }

    QByteArray settingsText() const
    {
        QFile file(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::optional<bool> m_wasEnabled;
};

TEST_F(PermissionGuideDesktopTest, FirstStartLeadsFromADisabledBusToAWorkingAim)
{
    if (!test::GtkEntryDemo::installed()) {
        GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
    }
    launch();

    std::optional<AXUIElement> turnOn;
    ASSERT_TRUE(waitFor([&] { return (turnOn = guideButton(QStringLiteral("Turn On"))).has_value(); }))
        << "the guide never showed its Turn On button";
    EXPECT_TRUE(guideShown());
    EXPECT_TRUE(guideButton(QStringLiteral("Back")).has_value());
    // There is no list to drag Plim into on this desktop: the guide shows no such tile.
    EXPECT_FALSE(guideButton(QStringLiteral("Drag Plim into the list")).has_value());
    EXPECT_EQ(busEnabled(), false);

    expectInstructionAcrossItsRow(QStringLiteral("Press Turn On so Plim can read the apps you point at"));

    const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *turnOn);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
        QString::number(int(frame->midY())), QStringLiteral("click"), QStringLiteral("1") }));
    EXPECT_TRUE(waitFor([] { return busEnabled() == true; })) << "the button did not enable the bus";
    // The finish page waits for the user, who goes on to the tour.
    ASSERT_TRUE(endGuideWith(QStringLiteral("Continue to tour"))) << "no way on from the finish page";
    EXPECT_TRUE(waitFor([&] { return !guideShown(); })) << "the guide stayed open";
    EXPECT_TRUE(waitFor([&] { return settingsText().contains("onboarding.permissionsCompleted"); }))
        << "the finished guide did not mark the setup complete";

    // The aim reads an application started now.
    test::GtkEntryDemo demo;
    const QString trouble = demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> entry = demo.entry(accessibility(), false);
    ASSERT_TRUE(entry);
    const std::optional<Rect> field = atspitest::frameOf(accessibility(), *entry);
    ASSERT_TRUE(field);
    const QString typed = QStringLiteral("read after the guide");
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(field->midX())),
        QString::number(int(field->midY())), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("type"),
        typed }));
    ASSERT_TRUE(test::aimAndPress(int(field->midX()), int(field->midY()), QStringLiteral("c")));
    const QString text = test::waitForContextText();
    EXPECT_TRUE(text.contains(typed)) << text.toStdString();
}

// Started while the switch is off, without the session variable that keeps Qt's bridge on
// whatever the switch says (the virtual desktop sets it for its own programs): the program's
// windows are on the bus for a screen reader, and after its guide has turned the switch on the
// windows it opens then (the tour) are there too, with no restart.
TEST_F(PermissionGuideDesktopTest, TheProgramsOwnWindowsAreOnTheBusOnceItsGuideTurnsItOn)
{
    const QByteArray alwaysOn = qgetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    launch();
    if (!alwaysOn.isNull()) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", alwaysOn);
    }
    std::optional<AXUIElement> turnOn;
    ASSERT_TRUE(waitFor([&] { return (turnOn = guideButton(QStringLiteral("Turn On"))).has_value(); }))
        << "the guide's window is not on the bus";
    const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *turnOn);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
        QString::number(int(frame->midY())), QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitFor([] { return busEnabled() == true; })) << "the button did not enable the bus";
    ASSERT_TRUE(endGuideWith(QStringLiteral("Continue to tour"))) << "no way on from the finish page";
    EXPECT_TRUE(waitFor([&] { return !guideShown(); })) << "the guide stayed open";
    // The tour follows the guide: a window opened after the switch, read through the bus.
    EXPECT_TRUE(waitFor([&] {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            if (atspitest::stringOf(bus, window, QStringLiteral("AXTitle"))
                == QStringLiteral("Get started with Plim")) {
                const std::optional<Rect> shown = atspitest::frameOf(bus, window);
                return shown && shown->width() > 0;
            }
        }
        return false;
    })) << "the tour is not on the bus";
}

// What the guide says is what is true here: X11 has no permission for the screen, so it names
// none; Plim knows the switch is off, so the one action offered is Turn On; and a switch turned on
// elsewhere is followed by its signal to the finish page.
TEST_F(PermissionGuideDesktopTest, TheGuideSaysWhatIsTrueHereAndFollowsTheSwitch)
{
    launch();
    ASSERT_TRUE(waitFor([&] { return guideButton(QStringLiteral("Turn On")).has_value(); }))
        << "the guide never showed its Turn On button";
    QStringList texts;
    Accessibility& bus = accessibility();
    const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
    for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
        if (atspitest::stringOf(bus, window, QStringLiteral("AXTitle")) != QStringLiteral("Plim permission guide")) {
            continue;
        }
        atspitest::findElement(
            bus, window,
            [&](const AXUIElement& element) {
                const std::optional<Rect> frame = atspitest::frameOf(bus, element);
                if (!frame || frame->width() <= 0) {
                    return false; // hidden
                }
                for (const QString& attribute : { QStringLiteral("AXTitle"), QStringLiteral("AXValue"),
                         QStringLiteral("AXDescription") }) {
                    const QString text = atspitest::stringOf(bus, element, attribute).value_or(QString());
                    if (!text.isEmpty()) {
                        texts << text;
                    }
                }
                return false;
            },
            2000);
    }
    desktop::saveForReview(desktop::grabScreen(), QStringLiteral("guide-switch-off"));
    EXPECT_FALSE(texts.join(u'\n').contains(QStringLiteral("Screen Recording"))) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Press Turn On so Plim can read the apps you point at")))
        << texts.join(u'\n').toStdString();
    for (const QString& other : { QStringLiteral("Reset Plim's entry"), QStringLiteral("Quit & Reopen") }) {
        EXPECT_FALSE(guideButton(other).has_value()) << other.toStdString();
    }

    // Turned on from elsewhere (another program, the desktop's settings).
    ASSERT_TRUE(setBusEnabled(true));
    EXPECT_TRUE(waitFor([&] { return guideButton(QStringLiteral("Continue to tour")).has_value(); }))
        << "the guide did not follow the switch to its finish page";
}

TEST_F(PermissionGuideDesktopTest, AnEditorRunningBeforeTheBusWasOnIsReadAfterTheGuide)
{
    if (QStandardPaths::findExecutable(QStringLiteral("l3afpad")).isEmpty()) {
        GTEST_SKIP() << "l3afpad is not installed (scripts/setup installs it)";
    }
    // The user's editor was open before Plim ever ran.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = QStringLiteral("Notes written before the switch");
    const QString path = folder.filePath(QStringLiteral("before.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QProcess editor;
    editor.start(QStringLiteral("l3afpad"), { path });
    ASSERT_TRUE(editor.waitForStarted(5000));
    struct Stop {
        QProcess& process;
        ~Stop()
        {
            process.kill();
            process.waitForFinished(5000);
        }
    } stop { editor };
    const QStringList window { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
        QStringLiteral("^before.txt$") };
    ASSERT_TRUE(xdotool(window + QStringList { QStringLiteral("windowmove"), QStringLiteral("100"), QStringLiteral("100") }));

    launch();
    std::optional<AXUIElement> turnOn;
    ASSERT_TRUE(waitFor([&] { return (turnOn = guideButton(QStringLiteral("Turn On"))).has_value(); }));
    const std::optional<Rect> frame = atspitest::frameOf(accessibility(), *turnOn);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->midX())),
        QString::number(int(frame->midY())), QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitFor([] { return busEnabled() == true; }));
    // GTK builds its tree whatever the switch said at its start: the editor shows on the bus, so
    // the guide has nobody to name; the user goes on from its finish page.
    ASSERT_TRUE(endGuideWith(QStringLiteral("Continue to tour"))) << "no way on from the finish page";
    EXPECT_TRUE(waitFor([&] { return !guideShown(); })) << "the guide stayed open";
    // The tour comes up in its place with the focus; the user goes back to the editor from it,
    // and aims at once.
    EXPECT_TRUE(waitFor([] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^Get started with Plim$") });
    })) << "the tour did not follow the guide";
    std::optional<AXUIElement> view;
    ASSERT_TRUE(waitFor([&] {
        const AXUIElement application = accessibility().createApplication(ProcessId(editor.processId()));
        view = atspitest::findElement(accessibility(), application,
            atspitest::withRole(accessibility(), QStringLiteral("AXTextArea")));
        return view.has_value();
    }));
    const std::optional<Rect> area = atspitest::frameOf(accessibility(), *view);
    ASSERT_TRUE(area);
    ASSERT_TRUE(waitFor([&] {
        xdotool(window + QStringList { QStringLiteral("windowactivate") });
        return test::activeWindowName() == QStringLiteral("before.txt");
    }));
    ASSERT_TRUE(test::aimAndPress(int(area->minX()) + 40, int(area->minY()) + 8, QStringLiteral("c")));
    const QString copied = test::waitForContextText();
    EXPECT_TRUE(copied.contains(text)) << copied.toStdString();
}

} // namespace
} // namespace plim
