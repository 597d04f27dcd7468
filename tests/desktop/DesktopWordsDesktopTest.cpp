// What the real program's windows say, read from outside as a screen reader reads them: every
// settings page, each page of the tour, the menu and the history speak of this desktop's keys and
// parts, never of another desktop's. Runs inside the virtual desktop (scripts/vdesk) with openbox.
#include "PlimProgramFixture.h"
#include "app/kit/SettingsTab.h"
#include "support/OtherDesktopsWords.h"

#include <QRegularExpression>

namespace plim {
namespace {

using test::activeWindowName;
using test::waitFor;
using test::xdotool;

// The program's own role names, which people read in the desktop's words.
const QRegularExpression programsRoleNames(QStringLiteral(R"(\bAX[A-Z][A-Za-z]+\b)"));

class DesktopWordsDesktopTest : public test::PlimProgramFixture {
protected:
    DesktopWordsDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    // Every text of the program's shown windows that a screen reader reads (titles, values,
    // descriptions, help) holding another desktop's words, each with the window it is in.
    QStringList otherDesktopsTexts()
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        QStringList found;
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            const std::optional<Rect> frame = atspitest::frameOf(bus, window);
            if (!frame || frame->width() <= 0 || frame->height() <= 0) {
                continue; // a hidden window stays on the bus without a frame
            }
            const QString windowTitle
                = atspitest::stringOf(bus, window, QStringLiteral("AXTitle")).value_or(QString());
            atspitest::findElement(
                bus, window,
                [&](const AXUIElement& element) {
                    for (const QString& attribute : { QStringLiteral("AXTitle"), QStringLiteral("AXValue"),
                             QStringLiteral("AXDescription"), QStringLiteral("AXHelp") }) {
                        const QString text = atspitest::stringOf(bus, element, attribute).value_or(QString());
                        if (text.contains(test::otherDesktopsWords()) || text.contains(programsRoleNames)) {
                            found << windowTitle + QStringLiteral(": ") + text;
                        }
                    }
                    return false; // every element
                },
                2000);
        }
        return found;
    }

    // Whether a window the program shows holds `text`.
    bool shows(const QString& text) { return shownWindowWith(text).has_value(); }
};

TEST_F(DesktopWordsDesktopTest, SettingsTourMenuAndHistorySpeakOfThisDesktop)
{
    launch();
    // A plim in the history, so its window shows a clip and its details, not only its empty state.
    startQtSample();
    ASSERT_TRUE(test::aimAndPress(125, 116, QStringLiteral("c")));
    ASSERT_TRUE(recordsTextWith(QStringLiteral("Sample label")));

    for (const SettingsTab tab : allSettingsTabs) {
        SCOPED_TRACE(settingsTabRawValue(tab).toStdString());
        ASSERT_TRUE(startAgain({ QStringLiteral("--settings=") + settingsTabRawValue(tab) }));
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
        ASSERT_TRUE(waitFor([&] { return shows(settingsTabSubtitle(tab)); }))
            << "the page never showed: " << settingsTabTitle(tab).toStdString();
        EXPECT_EQ(otherDesktopsTexts(), QStringList());
    }

    // Every page of the tour, from the About page's Getting Started.
    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=about") }));
    ASSERT_TRUE(waitFor([&] { return clickControl(QStringLiteral("Getting Started")); }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Get started with Plim"); }));
    const QStringList headings { QStringLiteral("Aim & copy"), QStringLiteral("Add a picture"),
        QStringLiteral("Select a region"), QStringLiteral("Leave comments"), QStringLiteral("All the keys"),
        QStringLiteral("History"), QStringLiteral("You're ready") };
    for (const QString& heading : headings) {
        SCOPED_TRACE(heading.toStdString());
        ASSERT_TRUE(waitFor([&] { return shows(heading); }));
        EXPECT_EQ(otherDesktopsTexts(), QStringList());
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Right") }));
    }
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    // As a person would, the menu is opened once the tour has gone: a window closing while the
    // menu opens hands the focus on to the one below it.
    ASSERT_TRUE(waitFor([] { return activeWindowName() != QStringLiteral("Get started with Plim"); }))
        << "the tour did not close";

    // The menu: without a status area, starting the program again opens it by the pointer.
    ASSERT_TRUE(startAgain({}));
    ASSERT_TRUE(waitFor([&] { return shows(QStringLiteral("Quit Plim")); })) << "the menu never showed";
    EXPECT_EQ(otherDesktopsTexts(), QStringList());
    // The menu takes the keyboard a moment after it shows, and while it is open the history's
    // shortcut does not reach the program: Escape until it has closed.
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim"); })) << "the menu never took the keyboard";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() != QStringLiteral("Plim"); })) << "the menu did not close";

    // The history with the plim in it. Its words are what is judged here: it is read where it
    // shows, even when the settings window stays in front of it.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^History$") });
    })) << "no history shown; in front: " << activeWindowName().toStdString() << "\nlog:\n"
        << programErrors().toStdString();
    ASSERT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("Sample label")).has_value(); }));
    EXPECT_EQ(otherDesktopsTexts(), QStringList());
}

} // namespace
} // namespace plim
