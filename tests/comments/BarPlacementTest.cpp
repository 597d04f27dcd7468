#include "comments/BarPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace plim {

void PrintTo(const Point& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}

namespace {

using BarPlacement::Screen;

// Two screens side by side; each loses 25 points to the menu bar at the top and 80 to a dock.
const Screen left { Rect(0, 0, 1440, 900), Rect(0, 80, 1440, 795) };
const Screen right { Rect(1440, 0, 1440, 900), Rect(1440, 80, 1440, 795) };
const Size bar { 300, 40 };

TEST(BarPlacementTest, NoScreensNoPlace)
{
    EXPECT_FALSE(BarPlacement::origin(Point { 10, 10 }, bar, {}, Point {}).has_value());
    EXPECT_FALSE(BarPlacement::origin(std::nullopt, bar, {}, Point {}).has_value());
}

TEST(BarPlacementTest, SavedOrigins)
{
    // Inside one visible frame: unchanged.
    EXPECT_EQ(BarPlacement::origin(Point { 200, 300 }, bar, { left, right }, Point {}), (Point { 200, 300 }));
    // Straddling: the larger overlap wins and the bar is pulled fully inside.
    EXPECT_EQ(
        BarPlacement::origin(Point { 1340, 300 }, bar, { left, right }, Point {}), (Point { 1440, 300 }));
    EXPECT_EQ(
        BarPlacement::origin(Point { 1240, 300 }, bar, { left, right }, Point {}), (Point { 1140, 300 }));
    // Exactly equal overlaps: the screen listed first.
    EXPECT_EQ(
        BarPlacement::origin(Point { 1290, 300 }, bar, { left, right }, Point {}), (Point { 1140, 300 }));
    EXPECT_EQ(
        BarPlacement::origin(Point { 1290, 300 }, bar, { right, left }, Point {}), (Point { 1440, 300 }));
    // On a screen no longer attached: the default spot under the pointer.
    EXPECT_EQ(BarPlacement::origin(Point { 5000, 300 }, bar, { left, right }, Point { 2000, 400 }),
        (Point { 2010, 92 }));
}

TEST(BarPlacementTest, DefaultSpot)
{
    EXPECT_EQ(
        BarPlacement::origin(std::nullopt, bar, { left, right }, Point { 2000, 400 }), (Point { 2010, 92 }));
    // The pointer on the menu bar is in a frame but in no visible frame.
    EXPECT_EQ(
        BarPlacement::origin(std::nullopt, bar, { left, right }, Point { 100, 890 }), (Point { 570, 92 }));
    // Under no screen at all: the first one.
    EXPECT_EQ(
        BarPlacement::origin(std::nullopt, bar, { right, left }, Point { -50, -50 }), (Point { 2010, 92 }));
    EXPECT_EQ(BarPlacement::defaultOrigin(bar, Rect(0, 80, 1440, 795)), (Point { 570, 92 }));
}

TEST(BarPlacementTest, ClampAndResize)
{
    const Rect frame(0, 80, 1440, 795);
    EXPECT_EQ(BarPlacement::clamp(Point { -40, 2000 }, bar, frame), (Point { 0, 835 }));
    EXPECT_EQ(BarPlacement::clamp(Point { 700, 300 }, Size { 2000, 40 }, frame), (Point { 0, 300 }));
    EXPECT_EQ(BarPlacement::clamp(Point { 700, 300 }, Size { 300, 1000 }, frame), (Point { 700, 80 }));
    EXPECT_EQ(BarPlacement::defaultOrigin(Size { 2000, 40 }, frame), (Point { 0, 92 }));

    EXPECT_EQ(
        BarPlacement::centeredOrigin(Rect(570, 300, 300, 40), Size { 400, 40 }, frame), (Point { 520, 300 }));
    EXPECT_EQ(BarPlacement::centeredOrigin(Rect(1140, 300, 300, 40), Size { 400, 40 }, frame),
        (Point { 1040, 300 }));
}

} // namespace
} // namespace plim
