/*
 * Checks which children of a node are taken as list items, by counting what the renderer returns
 * for small hand-built trees. A node with the list role needs only two children with text, while a
 * plain group must hold at least three framed items that form a regular stack. The cases sit close
 * to each limit on both sides, so a changed tolerance shows up as a wrong count.
 */
#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParserRenderer.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using namespace ContainerParser;

const Renderer plainItems = Renderer::forParse(std::nullopt);

// An item of `height` at (x, y) with a text 14 high.
Ax item(double x, double y, double width, double height, const char* role = "AXGroup")
{
    // The text is inset by 4 points and ends 18 below the item's top, so it fits even the 20-point
    // items. The role can be changed to build a stack of mixed roles.
    return node(role, { text("Entry").at(x + 4, y + 4, 100, 14) }).at(x, y, width, height);
}

std::size_t itemCount(const AXTreeNode& tree, const Renderer& renderer = plainItems)
{
    return renderer.listItems(tree).size();
}

TEST(ContainerParserListItems, ListRoleNeedsTwoTextualChildren)
{
    // Side by side is fine here, since the list role does not ask for a stack.
    EXPECT_EQ(itemCount(list({ text("left").at(0, 0, 40, 20), text("right").at(50, 0, 40, 20) })), 2u);
    EXPECT_EQ(itemCount(list({ text("alone"), Ax("AXImage").at(0, 0, 40, 40) })), 0u);
    // Children without text are not items and do not count.
    EXPECT_EQ(itemCount(list({ text("a"), Ax("AXImage"), text("b") })), 2u);
}

TEST(ContainerParserListItems, StackedItemsTable)
{
    struct Case {
        const char* name;
        AXTreeNode tree;
        std::size_t items;
    };
    // The tolerances include their limit: 2 points of extra width, shift or overlap pass. With
    // items 60 high, a second item at 58 overlaps by 2 and passes, and one at 57.5 overlaps by 2.5
    // and fails.
    const Case cases[] = {
        { "three equal items with 8-point gaps",
            group({ item(0, 0, 300, 60), item(0, 68, 300, 60), item(0, 136, 300, 60) }), 3 },
        { "items too low for two text lines",
            group({ item(0, 0, 300, 20), item(0, 28, 300, 20), item(0, 56, 300, 20) }), 0 },
        { "middle item 3 points wider",
            group({ item(0, 0, 300, 60), item(0, 68, 303, 60), item(0, 136, 300, 60) }), 0 },
        { "middle item 2 points wider",
            group({ item(0, 0, 300, 60), item(0, 68, 302, 60), item(0, 136, 300, 60) }), 3 },
        { "middle item shifted 3 points",
            group({ item(0, 0, 300, 60), item(3, 68, 300, 60), item(0, 136, 300, 60) }), 0 },
        { "middle item shifted 2 points",
            group({ item(0, 0, 300, 60), item(2, 68, 300, 60), item(0, 136, 300, 60) }), 3 },
        { "overlapping by 2 points",
            group({ item(0, 0, 300, 60), item(0, 58, 300, 60), item(0, 116, 300, 60) }), 3 },
        { "overlapping by 2.5 points",
            group({ item(0, 0, 300, 60), item(0, 57.5, 300, 60), item(0, 115, 300, 60) }), 0 },
        { "two stacked items", group({ item(0, 0, 300, 60), item(0, 68, 300, 60) }), 0 },
        { "mixed roles",
            group({ item(0, 0, 300, 60), item(0, 68, 300, 60, "AXLink"), item(0, 136, 300, 60) }), 0 },
        { "side by side", group({ item(0, 0, 100, 60), item(110, 0, 100, 60), item(220, 0, 100, 60) }), 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemCount(c.tree), c.items) << c.name;
    }
}

TEST(ContainerParserListItems, LandmarksAndUnframedItems)
{
    AXTreeNode withLandmark = group({ item(0, 0, 300, 60), item(0, 68, 300, 60), item(0, 136, 300, 60) });
    // One landmark among the children is enough to stop a group from being a stack, although the
    // geometry is still regular.
    withLandmark.children[1].subrole = QStringLiteral("AXLandmarkNavigation");
    EXPECT_EQ(itemCount(withLandmark), 0u);
    withLandmark.role = QStringLiteral("AXList");
    EXPECT_EQ(itemCount(withLandmark), 3u);

    // Textual children without a usable frame are returned but do not count toward the three.
    const AXTreeNode withUnframed = group(
        { item(0, 0, 300, 60), group({ text("loose") }), item(0, 68, 300, 60), item(0, 136, 300, 60) });
    // Three framed items meet the minimum, and the loose one is then returned with them, making
    // four.
    EXPECT_EQ(itemCount(withUnframed), 4u);
}

TEST(ContainerParserListItems, ClipHidesItems)
{
    const AXTreeNode stack
        = group({ item(0, 0, 300, 60), item(0, 68, 300, 60), item(0, 136, 300, 60), item(0, 204, 300, 60) });
    // The third item shows only 14 of its 60 points, but its text spans 140 to 154 and shows 10 of
    // 14, so it still counts. The fourth starts below the clip.
    EXPECT_EQ(itemCount(stack, Renderer::forParse(Rect(0, 0, 400, 150))), 3u);
    // Only the first two items have text inside this clip, one fewer than a stack needs.
    EXPECT_EQ(itemCount(stack, Renderer::forParse(Rect(0, 0, 400, 80))), 0u);
}

} // namespace
} // namespace plim::test
