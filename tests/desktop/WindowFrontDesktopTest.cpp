// The program's windows come to the front, with the keyboard, when the user opens them while
// another window of the program is in front: the history by its shortcut over the settings window,
// the settings window from the menu over the history. What is watched is the window manager's
// active window (_NET_ACTIVE_WINDOW) and where the user's typing goes, not only the bus. Runs
// inside the virtual desktop (scripts/vdesk) with openbox.
#include "PlimProgramFixture.h"

namespace plim {
namespace {

using test::activeWindowName;
using test::waitFor;
using test::xdotool;

class WindowFrontDesktopTest : public test::PlimProgramFixture {
protected:
    WindowFrontDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    static bool historyShows()
    {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^History$") });
    }

    // What the history's search field holds; none while no history shows one.
    std::optional<QString> searchText()
    {
        const std::optional<AXUIElement> field = findControl(QStringLiteral("Search history"));
        if (!field) {
            return std::nullopt;
        }
        return atspitest::stringOf(accessibility(), *field, QStringLiteral("AXValue"));
    }
};

TEST_F(WindowFrontDesktopTest, TheShortcutBringsTheHistoryInFrontOfTheSettingsWindowAndItTakesTheTyping)
{
    launch();
    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=general") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));

    // A hand lets the keys go about when the history appears, and the end of the shortcut's key
    // grab hands the focus back to the settings window just then: each round lets go of them the
    // moment the history is mapped.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(xdotool({ QStringLiteral("keydown"), QStringLiteral("super+shift+v") }));
        waitFor([] { return historyShows(); });
        ASSERT_TRUE(xdotool({ QStringLiteral("keyup"), QStringLiteral("v"), QStringLiteral("shift"),
            QStringLiteral("super") }));
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("History"); }))
            << "in front: " << activeWindowName().toStdString()
            << (historyShows() ? ", the history shown behind it" : ", no history shown");

        // The typing goes into the history's search field, which stays open.
        const QString typed = QStringLiteral("front%1").arg(round);
        ASSERT_TRUE(xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), typed }));
        EXPECT_TRUE(waitFor([&] { return searchText() == typed; }))
            << "the search field holds " << searchText().value_or(QStringLiteral("(no history)")).toStdString();
        EXPECT_EQ(activeWindowName(), QStringLiteral("History"));

        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        ASSERT_TRUE(waitFor([] { return !historyShows(); })) << "Escape did not close the history";
        ASSERT_TRUE(startAgain({ QStringLiteral("--settings=general") }));
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
    }
}

TEST_F(WindowFrontDesktopTest, SettingsChosenInTheMenuComeInFrontOfTheHistory)
{
    launch();
    // Up with its hot keys once a later start has been answered.
    ASSERT_TRUE(startAgain({ QStringLiteral("--settings=general") }));
    ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("History"); }));

        // Without a status area a start of the program opens its menu by the pointer.
        ASSERT_TRUE(startAgain({}));
        ASSERT_TRUE(waitFor([&] { return clickControl(QStringLiteral("Settings\u2026")); }))
            << "the menu never showed its settings button";
        ASSERT_TRUE(waitFor([] { return activeWindowName() == QStringLiteral("Plim Settings"); }))
            << "in front: " << activeWindowName().toStdString();

        // The settings window has the keyboard: Escape there leaves it open, and the next round
        // opens the history over it.
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    }
}

} // namespace
} // namespace plim
