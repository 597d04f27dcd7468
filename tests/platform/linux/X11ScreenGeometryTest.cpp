#include "platform/linux/X11ScreenGeometry.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(X11ScreenGeometryTest, ThePrimaryMonitorIsFirstAndItsTopLeftIsTheOrigin)
{
    // Side by side, the primary one on the right and lower: RandR lists it second.
    const X11ScreenGeometry geometry({ X11Monitor { 11, QRect(0, 0, 1000, 800), false },
                                         X11Monitor { 22, QRect(1000, 100, 1920, 1080), true } },
        std::nullopt, 1);
    ASSERT_EQ(geometry.monitors().size(), 2u);
    EXPECT_EQ(geometry.monitors()[0].id, 22u);

    const std::vector<Screen> screens = geometry.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(screens[0].displayID, 22u);
    // Left of the primary and 100 px higher: in the screen space (y up) its bottom is 1080 - 700.
    EXPECT_EQ(screens[1].frame, Rect(-1000, 380, 1000, 800));
    EXPECT_EQ(geometry.toAccessibility(QRect(1000, 100, 10, 10)), Rect(0, 0, 10, 10));
    EXPECT_EQ(geometry.toAccessibility(QRect(0, 0, 10, 10)), Rect(-1000, -100, 10, 10));
}

TEST(X11ScreenGeometryTest, TheWorkAreaGivesEachMonitorItsPartAsTheVisibleFrame)
{
    struct Case {
        const char* what;
        std::optional<QRect> workArea;
        Rect first;
        Rect second;
    };
    const Case cases[] = {
        { "no work area", std::nullopt, Rect(0, 0, 1280, 1024), Rect(1280, 224, 1024, 800) },
        // A 24 px panel at the top: the visible frames lose their top. X11 has one work area for
        // the display, so the second monitor, level with the first, loses its top as well.
        { "panel at the top", QRect(0, 24, 2304, 1000), Rect(0, 0, 1280, 1000), Rect(1280, 224, 1024, 776) },
        { "panel at the bottom", QRect(0, 0, 2304, 990), Rect(0, 34, 1280, 990), Rect(1280, 224, 1024, 800) },
        // A work area that misses a monitor leaves it whole.
        { "work area on the first only", QRect(0, 0, 1280, 1000), Rect(0, 24, 1280, 1000), Rect(1280, 224, 1024, 800) },
    };
    for (const Case& test : cases) {
        const X11ScreenGeometry geometry({ X11Monitor { 1, QRect(0, 0, 1280, 1024), true },
                                             X11Monitor { 2, QRect(1280, 0, 1024, 800), false } },
            test.workArea, 1);
        const std::vector<Screen> screens = geometry.screens();
        ASSERT_EQ(screens.size(), 2u);
        EXPECT_EQ(screens[0].visibleFrame, test.first) << test.what;
        EXPECT_EQ(screens[1].visibleFrame, test.second) << test.what;
    }
}

TEST(X11ScreenGeometryTest, PointsAreNativePixelsOverTheScale)
{
    const X11ScreenGeometry geometry({ X11Monitor { 1, QRect(0, 0, 2880, 1800), true } }, QRect(0, 50, 2880, 1750), 2);
    const std::vector<Screen> screens = geometry.screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1440, 900));
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1440, 875));
    EXPECT_EQ(screens[0].scale, 2);
    EXPECT_EQ(geometry.toAccessibility(QRect(100, 200, 50, 60)), Rect(50, 100, 25, 30));
    EXPECT_EQ(geometry.toNative(Rect(50.25, 100, 25, 30)), QRect(100, 200, 51, 60));
}

TEST(X11ScreenGeometryTest, NoMonitorsMeansNoScreensAndABadScaleMeansOne)
{
    EXPECT_TRUE(X11ScreenGeometry({}, QRect(0, 0, 10, 10), 1).screens().empty());
    for (const double scale : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN() }) {
        EXPECT_EQ(X11ScreenGeometry({ X11Monitor { 1, QRect(0, 0, 100, 100), true } }, std::nullopt, scale).scale(), 1);
    }
}

} // namespace
} // namespace plim
