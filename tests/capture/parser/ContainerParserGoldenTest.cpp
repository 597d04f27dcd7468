// Small captured trees of familiar screens, with the exact text the parser gives for each.

#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParser.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using ContainerParser::parse;

// With no frame on any node, the words can only be ordered by the tree, so this case fixes what
// happens when geometry has nothing to say.
TEST(ContainerParserGolden, InlineParagraph)
{
    // A sentence broken into static texts and a link, without frames: one line.
    const AXTreeNode tree = group({
        text("The quick"),
        link("https://fox.example", { text("brown fox") }),
        text("jumps over the lazy dog."),
    });
    // None of the three input strings starts or ends with a space, so the single spaces in the
    // result come from joining the pieces. The address of an inline link does not appear in the
    // text.
    EXPECT_EQ(parse(capture(tree)), "The quick brown fox jumps over the lazy dog.");
}

// The articles carry no picture, so it is the heading link that lets them pass as cards. They
// start at 40, 108 and 176 and are 60 high, which leaves equal gaps of 8 points between items of
// the same width.
TEST(ContainerParserGolden, FeedWithHeadings)
{
    // A page heading above a stack of articles; each article is a card whose title is its
    // heading link, so every article opens its own section.
    const AXTreeNode tree = node("AXWebArea",
        {
            heading({ text("Top stories").at(0, 5, 150, 20) }).at(0, 0, 400, 30),
            group({
                      group({
                                heading({ link("https://news.example/rain",
                                            { text("Rain expected all week").at(0, 45, 300, 20) })
                                                .at(0, 45, 300, 20) })
                                    .at(0, 45, 400, 20),
                                text("Weather desk · 2 h").at(0, 70, 200, 16),
                            })
                          .at(0, 40, 400, 60),
                      group({
                                heading({ link("https://news.example/bridge",
                                            { text("Bridge reopens to traffic").at(0, 113, 300, 20) })
                                                .at(0, 113, 300, 20) })
                                    .at(0, 113, 400, 20),
                                text("City news · 5 h").at(0, 138, 200, 16),
                            })
                          .at(0, 108, 400, 60),
                      group({
                                heading({ link("https://news.example/library",
                                            { text("Library extends hours").at(0, 181, 300, 20) })
                                                .at(0, 181, 300, 20) })
                                    .at(0, 181, 400, 20),
                                text("Community · 1 d").at(0, 206, 200, 16),
                            })
                          .at(0, 176, 400, 60),
                  })
                .at(0, 40, 400, 200),
        })
                                .at(0, 0, 400, 400);

    // Each article gives its title, its remaining text and then its address, with a blank line
    // before the next section.
    EXPECT_EQ(parse(capture(tree)),
        "Top stories\n"
        "\n"
        "Rain expected all week\nWeather desk · 2 h\nhttps://news.example/rain\n"
        "\n"
        "Bridge reopens to traffic\nCity news · 5 h\nhttps://news.example/bridge\n"
        "\n"
        "Library extends hours\nCommunity · 1 d\nhttps://news.example/library");
}

// The header texts start at x 10 and 110, inside the columns that span 0 to 100 and 100 to 200,
// and this position is what ties each title to its column.
TEST(ContainerParserGolden, TableWithHeaderGroup)
{
    // Columns without titles take them from the header cells above them.
    const AXTreeNode tree = group({
        text("Stock").at(0, 0, 60, 20),
        node("AXTable",
            {
                node("AXColumn").at(0, 30, 100, 90),
                node("AXColumn").at(100, 30, 100, 90),
                group({ text("Name").at(10, 35, 80, 20), text("Qty").at(110, 35, 80, 20) })
                    .at(0, 30, 200, 30),
                node("AXRow",
                    {
                        node("AXCell", { text("Apples").at(5, 65, 60, 20) }).at(0, 60, 100, 30),
                        node("AXCell", { text("3").at(105, 65, 20, 20) }).at(100, 60, 100, 30),
                    })
                    .at(0, 60, 200, 30),
                node("AXRow",
                    {
                        node("AXCell", { text("Pears").at(5, 95, 60, 20) }).at(0, 90, 100, 30),
                        node("AXCell", { text("12").at(105, 95, 20, 20) }).at(100, 90, 100, 30),
                    })
                    .at(0, 90, 200, 30),
            })
            .at(0, 30, 200, 90),
    });
    // The header group comes out once, as the first row, and a blank line keeps the text above
    // apart from the table.
    EXPECT_EQ(parse(capture(tree)), "Stock\n\nName | Qty\nApples | 3\nPears | 12");
}

// Moving x shifts the whole card without changing its inner layout. The picture covers 200 x 150
// of 200 x 250, or 60 % of the area, far above the share a card needs without a heading link.
AXTreeNode productCard(double x, const char* name, const char* address, const char* price, const char* stock)
{
    // Price and stock have the same top and height, with 10 points between them, so they read as
    // one line and end up joined by a dot.
    return group({
                     image("Photo of the product").at(x, 0, 200, 150),
                     link(address, { text(name).at(x, 160, 200, 20) }).at(x, 160, 200, 20),
                     text(price).at(x, 190, 50, 20),
                     text(stock).at(x + 60, 190, 80, 20),
                 })
        .at(x, 0, 200, 250);
}

// The cards lie side by side and would not count as a stack, so the list role is what makes them
// items, and for that role two textual children are enough.
AXTreeNode cardGrid()
{
    return list({})
        .add(productCard(0, "Blue Mug", "https://shop.example/blue-mug", "$12", "In stock"))
        .add(productCard(220, "Green Mug", "https://shop.example/green-mug", "$9", "Sold out"))
        .at(0, 0, 420, 250);
}

TEST(ContainerParserGolden, CardGrid)
{
    // The probe rectangle at x 300 lies inside the second card, which spans 220 to 420, and over
    // its picture rather than any text.
    EXPECT_EQ(parse(capture(cardGrid())),
        "Blue Mug\n$12 · In stock\nhttps://shop.example/blue-mug\n"
        "\n"
        "Green Mug\n$9 · Sold out\nhttps://shop.example/green-mug");
    // The block under a point is the card that holds it.
    EXPECT_EQ(ContainerParser::parseBlock(capture(cardGrid()), Rect(300, 100, 10, 10)),
        "Green Mug\n$9 · Sold out\nhttps://shop.example/green-mug");
}

// There are no frames here, so the sections depend on roles and tree order alone.
TEST(ContainerParserGolden, ListWithSections)
{
    // Heading items open sections; the plain items under them follow on their own lines.
    const AXTreeNode tree = list({
        group({ heading({ text("Fruit") }) }),
        group({ text("Apples"), text("3 kg") }),
        group({ text("Pears"), text("1 kg") }),
        group({ heading({ text("Vegetables") }) }),
        group({ text("Leeks"), text("2 kg") }),
    });
    // The first heading gets no blank line since nothing precedes it. The texts within an item are
    // joined by a space.
    EXPECT_EQ(parse(capture(tree)), "Fruit\nApples 3 kg\nPears 1 kg\n\nVegetables\nLeeks 2 kg");
}

// The third line node ends in a space and has no line break, so the fourth continues it directly;
// adding a separator would double the space.
TEST(ContainerParserGolden, TextAreaSplitIntoLineNodes)
{
    // Soft-wrapped lines join without a separator; a line break ends a paragraph.
    const AXTreeNode tree = group({
        text("Message").at(0, 0, 80, 20),
        node("AXTextArea",
            {
                lineNode("Dear Ann,\n").at(0, 30, 300, 16),
                lineNode("\n").at(0, 46, 300, 16),
                lineNode("Thanks for the notes. I will ").at(0, 62, 300, 16),
                lineNode("send the draft on Monday.  \r\n").at(0, 78, 300, 16),
            })
            .at(0, 30, 300, 80),
    });
    // The node holding only a line break yields the empty line after the greeting, while the
    // spaces and the line ending after the last sentence are trimmed.
    EXPECT_EQ(parse(capture(tree)),
        "Message\n\nDear Ann,\n\nThanks for the notes. I will send the draft on Monday.");
}

} // namespace
} // namespace plim::test
