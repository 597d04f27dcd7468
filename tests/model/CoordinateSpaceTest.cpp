#include "model/CoordinateSpace.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(CoordinateSpaceTest, PointsFlipAboutTheFirstScreenHeight)
{
    // A 1440x900 first screen: the accessibility top-left corner is the screen space's (0, 900).
    EXPECT_EQ(toScreenSpace(Point { 0, 0 }, 900), (Point { 0, 900 }));
    EXPECT_EQ(toScreenSpace(Point { 100, 200 }, 900), (Point { 100, 700 }));
    EXPECT_EQ(toAccessibilitySpace(Point { 100, 700 }, 900), (Point { 100, 200 }));
    // A screen above the first one lies at negative accessibility y.
    EXPECT_EQ(toScreenSpace(Point { 10, -300 }, 900), (Point { 10, 1200 }));
    // Without screens the height is 0 and y only changes sign.
    EXPECT_EQ(toScreenSpace(Point { 10, 20 }, 0), (Point { 10, -20 }));
}

TEST(CoordinateSpaceTest, RectanglesKeepTheirSizeAndSwapTheOriginEdge)
{
    // (minX, H - maxY, width, height)
    EXPECT_EQ(toScreenSpace(Rect(100, 200, 300, 50), 900), Rect(100, 650, 300, 50));
    EXPECT_EQ(toAccessibilitySpace(Rect(100, 650, 300, 50), 900), Rect(100, 200, 300, 50));
    // A negative size is standardized first.
    EXPECT_EQ(toScreenSpace(Rect(400, 250, -300, -50), 900), Rect(100, 650, 300, 50));
    EXPECT_EQ(toScreenSpace(Rect(0, 0, 1440, 900), 900), Rect(0, 0, 1440, 900));
    EXPECT_EQ(toScreenSpace(Rect(5, 5, 10, 10), 0), Rect(5, -15, 10, 10));
    EXPECT_TRUE(toScreenSpace(Rect::null(), 900).isNull());

    // A round trip returns the rectangle, and the point inside stays inside.
    const Rect rect(12.5, 40, 7, 3);
    EXPECT_EQ(toAccessibilitySpace(toScreenSpace(rect, 1117), 1117), rect);
}

} // namespace
} // namespace plim
