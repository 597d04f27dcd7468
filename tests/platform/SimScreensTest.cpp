/*
 * Checks that the simulated screens filter their window list without reordering it, and that
 * observers of screen changes are called for as long as their token lives.
 */
#include "platform/sim/SimScreens.h"

#include <gtest/gtest.h>

namespace plim::sim {
namespace {

TEST(SimScreensTest, TheWindowListKeepsTheOrderAndFiltersAsAsked)
{
    SimScreens screens;
    const WindowInfo front { 1, 100, Rect(0, 0, 100, 100), WindowLayer::normal, 1, QStringLiteral("front"), true };
    // The last field says whether a window is on screen. This is the one window with false, so it
    // alone drops out under onScreenOnly.
    const WindowInfo minimised { 2, 100, Rect(0, 0, 50, 50), WindowLayer::normal, 1, std::nullopt, false };
    const WindowInfo back { 3, 200, Rect(10, 10, 100, 100), WindowLayer::floating, 0.5, std::nullopt, true };
    const WindowInfo desktop { 4, 300, Rect(0, 0, 1440, 900), WindowLayer::desktop, 1, std::nullopt, true };
    screens.setWindows({ front, minimised, back, desktop });

    struct Case {
        WindowListScope scope;
        DesktopElements desktopElements;
        std::vector<WindowInfo> expected;
    };
    // The two filters work independently: the scope looks at the on-screen flag, and the exclusion
    // at the desktop layer. The floating, half transparent window passes both.
    const Case cases[] = {
        { WindowListScope::all, DesktopElements::include, { front, minimised, back, desktop } },
        { WindowListScope::onScreenOnly, DesktopElements::include, { front, back, desktop } },
        { WindowListScope::onScreenOnly, DesktopElements::exclude, { front, back } },
        { WindowListScope::all, DesktopElements::exclude, { front, minimised, back } },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(screens.windowList(test.scope, test.desktopElements), test.expected);
    }
}

TEST(SimScreensTest, ObserversHearChangesUntilTheirTokenGoes)
{
    SimScreens screens;
    int first = 0;
    int second = 0;
    // The token must be kept in a variable, since destroying it ends the observation.
    ObserverToken one = screens.observeScreenChanges([&] { ++first; });
    {
        // This token dies with the block, so its observer hears the first change and misses the
        // second.
        ObserverToken two = screens.observeScreenChanges([&] { ++second; });
        screens.setScreens({ SimScreens::standardScreen() });
    }
    // Removing every screen is a change like any other and notifies the observer. The first
    // screen's height then reads as 0.
    screens.setScreens({});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(screens.screens().empty());
    EXPECT_EQ(screens.firstScreenHeight(), 0);
}

} // namespace
} // namespace plim::sim
