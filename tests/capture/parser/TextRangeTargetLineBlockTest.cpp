/*
 * Builds small text area trees by hand and checks how TextRangeTarget joins their line nodes into
 * one block of text, line frames and paragraphs. The renderer carries the optional clip that
 * decides which lines take part. The last test covers the white space rules of cleanLines on plain
 * strings.
 */
#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/TextRangeTargetLineBlock.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using ContainerParser::Paragraph;
using ContainerParser::Renderer;

TEST(TextRangeTargetLineBlock, ParagraphsEndAtLineBreaks)
{
    const AXTreeNode area = node("AXTextArea",
        {
            lineNode("First line\n").at(0, 0, 200, 16),
            lineNode("Second line\n").at(0, 16, 200, 16),
        });
    const auto block = TextRangeTarget::textLineBlock(area, Renderer::forParse(std::nullopt));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->text, "First line\nSecond line");
    // Frames are kept per line and parts per paragraph. Here both have two entries, because each
    // line ends in a break.
    EXPECT_EQ(block->frames, (std::vector<Rect> { Rect(0, 0, 200, 16), Rect(0, 16, 200, 16) }));
    EXPECT_EQ(block->parts,
        (std::vector<Paragraph> {
            { Rect(0, 0, 200, 16), "First line" }, { Rect(0, 16, 200, 16), "Second line" } }));

    // Wrapped lines without line ends make one paragraph.
    const AXTreeNode wrapped = node("AXTextArea",
        {
            lineNode("A wrapped ").at(0, 0, 200, 16),
            lineNode("sentence").at(0, 16, 200, 16),
        });
    const auto one = TextRangeTarget::textLineBlock(wrapped, Renderer::forParse(std::nullopt));
    ASSERT_TRUE(one);
    // The paragraph's frame is the union of its lines, 16 + 16 = 32 high. The space comes from the
    // first line's own text; joining adds none.
    EXPECT_EQ(one->parts, (std::vector<Paragraph> { { Rect(0, 0, 200, 32), "A wrapped sentence" } }));
}

TEST(TextRangeTargetLineBlock, ClipAndBlankEnds)
{
    const AXTreeNode area = node("AXTextArea",
        {
            lineNode("\n").at(0, 0, 200, 16),
            lineNode("Above the fold\n").at(0, 16, 200, 16),
            lineNode("  \n").at(0, 32, 200, 16),
            lineNode("Below the fold\n").at(0, 200, 200, 16),
        });
    const auto block = TextRangeTarget::textLineBlock(area, Renderer::forParse(Rect(0, 0, 300, 100)));
    ASSERT_TRUE(block);
    // Blank lines before the first and after the last line with text take no part.
    EXPECT_EQ(block->text, "Above the fold");
    // The clip ends at y 100, so the line at y 200 drops out first. That makes the white space
    // line at y 32 the last one, and it is trimmed in turn.
    EXPECT_EQ(block->parts, (std::vector<Paragraph> { { Rect(0, 16, 200, 16), "Above the fold" } }));

    // Without a line that has text there is no block at all, rather than an empty one.
    EXPECT_FALSE(TextRangeTarget::textLineBlock(
        node("AXTextArea", { lineNode(" \n").at(0, 0, 10, 16) }), Renderer::forParse(std::nullopt)));
    EXPECT_FALSE(TextRangeTarget::textLineBlock(node("AXTextArea", { lineNode("far").at(0, 500, 10, 16) }),
        Renderer::forParse(Rect(0, 0, 100, 100))));
}

TEST(TextRangeTargetLineBlock, CleanLines)
{
    // Trailing white space goes and CRLF becomes a plain break, while the indent before "b" and
    // the blank line in the middle stay.
    EXPECT_EQ(TextRangeTarget::cleanLines("a  \r\n  b\t\r\n\r\nc "), "a\n  b\n\nc");
    // At the very start the indent is removed along with the blank line before it.
    EXPECT_EQ(TextRangeTarget::cleanLines("  \n  lead"), "lead");
    EXPECT_EQ(TextRangeTarget::cleanLines(" \r\n "), "");
}

} // namespace
} // namespace plim::test
