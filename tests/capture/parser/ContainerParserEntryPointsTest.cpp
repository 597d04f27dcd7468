#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserSeenLines.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using namespace ContainerParser;

TEST(ContainerParserSeenLines, ShortLinesPassAndLongOnesArePointedTo)
{
    SeenLines seen;
    const QString short39 = QString(39, u'a');
    EXPECT_EQ(seen.admit(short39), short39);
    EXPECT_EQ(seen.admit(short39), short39);
    EXPECT_TRUE(seen.starts().empty());

    const QString line = "one two three four five six seven eight nine";
    EXPECT_EQ(seen.admit(line), line);
    EXPECT_EQ(seen.starts(), (std::vector<QString> { line.left(40) }));
    EXPECT_EQ(seen.admit(line), "↪ one two three four five…");

    // The start of an earlier line in the middle of a later one: the text before it stays.
    EXPECT_EQ(seen.admit("Quoted: " + line), "Quoted: ↪ one two three four five…");
    // Fewer than five words after the start.
    SeenLines other;
    const QString fortyOneWord = QString(40, u'x');
    other.admit(fortyOneWord);
    EXPECT_EQ(other.admit("  " + fortyOneWord + "  y"), "↪ " + fortyOneWord + " y…");
}

TEST(ContainerParserSeenLines, TheEarliestRememberedStartWins)
{
    SeenLines seen;
    const QString first = "alpha beta gamma delta epsilon zeta eta theta";
    const QString second = "iota kappa lambda mu nu xi omicron pi rho sigma";
    seen.admit(first);
    seen.admit(second);
    // Both starts occur; the one remembered first decides, even though it comes later in the line.
    EXPECT_EQ(seen.admit(second + " " + first), second + " ↪ alpha beta gamma delta epsilon…");
}

TEST(ContainerParserSeenLines, CountsCharactersNotUnits)
{
    SeenLines seen;
    // 39 flags are 39 characters in 156 UTF-16 units: short, not remembered.
    QString flags;
    for (int i = 0; i < 39; ++i) {
        flags += "🇫🇷";
    }
    EXPECT_EQ(seen.admit(flags), flags);
    EXPECT_TRUE(seen.starts().empty());
    seen.admit(flags + "🇫🇷");
    ASSERT_EQ(seen.starts().size(), 1u);
    EXPECT_EQ(seen.starts()[0].size(), 160);
}

TEST(ContainerParserParse, LongParagraphRepeatedInOneParse)
{
    const char* sentence = "This sentence is long enough to be remembered by the parse.";
    const AXTreeNode tree = group({ text(sentence).at(0, 0, 400, 20),
        heading({ text("Detail").at(0, 30, 100, 20) }), text(sentence).at(0, 60, 400, 20) });
    EXPECT_EQ(parse(capture(tree)), QString(sentence) + "\nDetail\n↪ This sentence is long enough…");
    // Every call has a memory of its own.
    EXPECT_EQ(parse(capture(tree)), parse(capture(tree)));
}

TEST(ContainerParserParse, CutAtTheCharacterLimit)
{
    // Stacked lines of the given lengths, each of its own digit so the memory of seen lines
    // leaves them alone.
    auto parsedLines = [](std::initializer_list<int> lengths) {
        AXTreeNode root = group();
        int index = 0;
        for (int length : lengths) {
            AXTreeNode line = text("");
            line.value = QString::number(index).repeated(length);
            line.frame = Rect(0, index * 20, 2000, 16);
            root.children.push_back(line);
            ++index;
        }
        return parse(capture(root));
    };
    // 20,000 characters come back whole.
    EXPECT_EQ(parsedLines({ 9'999, 10'000 })->size(), 20'000);
    // 20,001: cut back to the last line break within the first 20,000.
    EXPECT_EQ(parsedLines({ 10'000, 10'000 }), QString("0").repeated(10'000));
    EXPECT_EQ(parsedLines({ 5'000, 5'000, 5'000, 5'000 })->size(), 5'000 * 3 + 2);
    // 25,000 without a line break: the first 20,000.
    EXPECT_EQ(parsedLines({ 25'000 }), QString("0").repeated(20'000));
}

TEST(ContainerParserParse, NothingToShowIsNone)
{
    EXPECT_FALSE(parse(capture(group({ Ax("AXImage").at(0, 0, 400, 300), group() }))));
    EXPECT_FALSE(parse(capture(text("hidden").at(500, 500, 40, 20), Rect(0, 0, 100, 100))));
}

AXTreeNode stackedItems()
{
    return group(
        {
            group({ text("First item").at(0, 0, 200, 16), text("first details").at(0, 20, 200, 16) })
                .at(0, 0, 300, 40),
            group({ text("Second item").at(0, 48, 200, 16), text("second details").at(0, 68, 200, 16) })
                .at(0, 48, 300, 40),
            group({ text("Third item").at(0, 96, 200, 16), text("third details").at(0, 116, 200, 16) })
                .at(0, 96, 300, 40),
        })
        .at(0, 0, 300, 140);
}

TEST(ContainerParserParseBlock, DescendsIntoTheItemUnderThePoint)
{
    EXPECT_EQ(parseBlock(capture(stackedItems()), Rect(10, 50, 20, 20)), "Second item\nsecond details");
    // A point in no item renders the whole node.
    EXPECT_EQ(parseBlock(capture(stackedItems()), Rect(500, 500, 2, 2)),
        "First item\nfirst details\n\nSecond item\nsecond details\n\nThird item\nthird details");
}

AXTreeNode card(double x, const char* title)
{
    return group(
        { image("Picture").at(x, 0, 100, 80), link("https://a.example/", { text(title).at(x, 85, 100, 16) }),
            text("$1").at(x, 105, 30, 16) })
        .at(x, 0, 100, 130);
}

TEST(ContainerParserParseBlock, CardsNeedCompany)
{
    // Two cards side by side (no list): the one under the point.
    const AXTreeNode two = group({ card(0, "Left card"), card(120, "Right card") }).at(0, 0, 240, 130);
    EXPECT_EQ(parseBlock(capture(two), Rect(150, 10, 10, 10)), "Right card\n$1\nhttps://a.example/");
    // One card child gives no descent: the root is rendered.
    const AXTreeNode one
        = group({ card(0, "Only card"), text("Footer").at(0, 200, 100, 16) }).at(0, 0, 240, 300);
    EXPECT_EQ(parseBlock(capture(one), Rect(10, 10, 10, 10)), "Only card\n$1\nFooter");
}

TEST(ContainerParserBlockFrames, ParagraphsAndBlocksThatShow)
{
    const AXTreeNode tree = group({
        text("Visible paragraph").at(0, 0, 200, 20),
        heading({ text("thin").at(0, 40, 0.5, 20) }),
        node("AXTable",
            { node("AXRow", { node("AXCell", { text("cell") }).at(0, 100, 100, 20) }).at(0, 100, 100, 20) }),
    });
    EXPECT_EQ(blockFrames(capture(tree), FrameCut::keep),
        (std::vector<Rect> { Rect(0, 0, 200, 20), Rect(0, 100, 100, 20) }));

    // With a clip: cut to it when asked; a rectangle touching it only along an edge is dropped.
    const AXTreeNode clipped
        = group({ text("Half shown").at(0, 0, 200, 20), text("Edge").at(0, 20, 100, 20) });
    EXPECT_EQ(blockFrames(capture(clipped, Rect(0, 5, 150, 15)), FrameCut::toClip),
        (std::vector<Rect> { Rect(0, 5, 150, 15) }));
    EXPECT_EQ(blockFrames(capture(clipped, Rect(0, 5, 150, 15)), FrameCut::keep),
        (std::vector<Rect> { Rect(0, 0, 200, 20) }));
}

TEST(ContainerParserBlockFrames, VisibleEntries)
{
    const AXCapture free = capture(group());
    const AXCapture clipped = capture(group(), Rect(0, 0, 100, 100));
    EXPECT_TRUE(isVisibleEntry({ Rect(0, 0, 1, 1), "x" }, free));
    EXPECT_FALSE(isVisibleEntry({ Rect(0, 0, 1, 1), "" }, free));
    EXPECT_FALSE(isVisibleEntry({ Rect(0, 0, 0.5, 10), "x" }, free));
    EXPECT_TRUE(isVisibleEntry({ Rect(99, 0, 10, 10), "x" }, clipped));
    EXPECT_FALSE(isVisibleEntry({ Rect(100, 0, 10, 10), "x" }, clipped));
}

} // namespace
} // namespace plim::test
