/*
 * Checks how laid-out text maps between character ranges, lines and rectangles, once with fixed
 * cells, wrapping and a gap, and once with cells of differing width.
 */
#include "platform/sim/SimTextLayout.h"

#include <gtest/gtest.h>

namespace plim::sim {
namespace {

TEST(SimTextLayout, SoftWrapsGapsAndProportionalCellsPlaceCharacters)
{
    // "abcdefghij\nklm": wraps after 5 units; 4 pt of gap below the line feed's line.
    const SimTextLayout layout(
        QStringLiteral("abcdefghij\nklm"), Point { 10, 20 }, SimTextStyle { Size { 8, 16 }, 5, 4, false });
    EXPECT_EQ(layout.rangeForLine(0), (AXRange { 0, 5 }));
    // The five letters from index 5 fill the line, and the line feed at index 10 is added to it,
    // giving length 6.
    EXPECT_EQ(layout.rangeForLine(1), (AXRange { 5, 6 })) << "a wrap never leaves a line feed alone";
    EXPECT_EQ(layout.rangeForLine(2), (AXRange { 11, 3 }));
    EXPECT_EQ(layout.rangeForLine(3), std::nullopt);
    EXPECT_EQ(layout.lineForIndex(7), 1);
    EXPECT_EQ(layout.boundsForRange(AXRange { 5, 5 }), Rect(10, 36, 40, 16));
    // Two lines of 16 and the gap of 4 put this line at 20 + 32 + 4 = 56. The gap covers 52 to 56,
    // so the point at 53 hits no character.
    EXPECT_EQ(layout.boundsForRange(AXRange { 11, 1 }), Rect(10, 56, 8, 16));
    EXPECT_EQ(layout.rangeForPosition(Point { 11, 60 }), (AXRange { 11, 1 }));
    EXPECT_EQ(layout.rangeForPosition(Point { 11, 53 }), std::nullopt) << "inside the gap";

    const SimTextLayout proportional(
        QStringLiteral("imx"), Point { 0, 0 }, SimTextStyle { Size { 8, 16 }, 0, 0, true });
    EXPECT_EQ(proportional.boundsForRange(AXRange { 0, 1 }), Rect(0, 0, 4, 16));
    // The widths are 4, 12 and 8, so the characters start at 0, 4 and 16, and the text ends at 24.
    EXPECT_EQ(proportional.boundsForRange(AXRange { 1, 1 }), Rect(4, 0, 12, 16));
    EXPECT_EQ(proportional.boundsForRange(AXRange { 2, 1 }), Rect(16, 0, 8, 16));
    EXPECT_EQ(proportional.rangeForPosition(Point { 15, 2 }), (AXRange { 1, 1 }));
    EXPECT_EQ(proportional.boundsForRange(AXRange { 3, 0 }), Rect(24, 0, 0, 16)) << "the end of the text";
}

} // namespace
} // namespace plim::sim
