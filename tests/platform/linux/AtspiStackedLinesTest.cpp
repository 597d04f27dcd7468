// Rebuilding where the lines of a text stand when its toolkit reports every paragraph at the
// view's first line. The numbers were read from a Qt 5 plain text editor at 800x500 (characters
// 17 px high, wrapped lines 15 px apart, paragraphs 17 px apart, the text's frame at y = 194) and
// the true places from a screenshot of it.
#include "platform/linux/AtspiStackedLines.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Facts = AtspiStackedLines::Facts;
using Position = AtspiStackedLines::Position;

const Facts editor { 17, 15 };

// Forty one-line paragraphs, one paragraph wrapped over three lines, forty more one-line ones.
AtspiStackedLines longFile(Position position)
{
    AtspiStackedLines lines(editor, position);
    for (int line = 0; line < 83; ++line) {
        lines.addLine(line != 41 && line != 42);
    }
    return lines;
}

TEST(AtspiStackedLinesTest, TellsStackedAnswersFromSoundOnes)
{
    struct Case {
        const char* name;
        std::int64_t offsetAtPoint;
        Rect first;
        Rect later;
        bool stacked;
    };
    const std::vector<Case> cases {
        { "no hit and a later paragraph at the first's height", -1, Rect(104, 194, 8, 17), Rect(104, 194, 8, 17),
            true },
        { "an empty line's zero-width cell counts", -1, Rect(104, 194, 8, 17), Rect(104, 194, 0, 17), true },
        { "the hit test answers", 0, Rect(104, 194, 8, 17), Rect(104, 194, 8, 17), false },
        { "the later paragraph stands lower", -1, Rect(104, 194, 8, 17), Rect(104, 228, 8, 17), false },
        { "cells of no height tell nothing", -1, Rect(0, 0, 0, 0), Rect(0, 0, 0, 0), false },
    };
    for (const Case& item : cases) {
        EXPECT_EQ(AtspiStackedLines::looksStacked(item.offsetAtPoint, item.first, item.later), item.stacked)
            << item.name;
    }
}

TEST(AtspiStackedLinesTest, PlacesLinesByParagraphAndWrapSteps)
{
    struct Case {
        const char* name;
        Position position;
        int line;
        double top;
    };
    const std::vector<Case> cases {
        { "first line, unscrolled", { 194, 194 }, 0, 194 },
        { "third paragraph, unscrolled", { 194, 194 }, 2, 228 },
        { "first line of the wrapped paragraph", { 194, 194 }, 40, 194 + 40 * 17 },
        { "its wrapped lines", { 194, 194 }, 42, 194 + 40 * 17 + 2 * 15 },
        { "the paragraph after it", { 194, 194 }, 43, 194 + 40 * 17 + 2 * 15 + 17 },
        // Scrolled by 33 lines: the toolkit took 33 px off every top. On screen the wrapped
        // paragraph's lines stood at 313, 328 and 343, the next paragraph at 360.
        { "the view's first line, scrolled", { 161, 194 }, 33, 194 },
        { "wrapped paragraph, scrolled", { 161, 194 }, 40, 313 },
        { "its last wrapped line, scrolled", { 161, 194 }, 42, 343 },
        { "the paragraph after it, scrolled", { 161, 194 }, 43, 360 },
        { "a line scrolled away stands above the view", { 161, 194 }, 32, 177 },
        { "a first line below the frame's top is a margin, not a scroll", { 198, 194 }, 2, 232 },
    };
    for (const Case& item : cases) {
        const AtspiStackedLines lines = longFile(item.position);
        EXPECT_EQ(lines.top(item.line), std::optional<double>(item.top)) << item.name;
    }
}

TEST(AtspiStackedLinesTest, FindsTheLineAtAHeight)
{
    struct Case {
        const char* name;
        Position position;
        double y;
        std::optional<int> line;
    };
    const std::vector<Case> cases {
        { "middle of the first line", { 194, 194 }, 202, 0 },
        { "middle of the third paragraph", { 194, 194 }, 236, 2 },
        { "where a wrapped line overlaps the one above, the lower one", { 161, 194 }, 330, 41 },
        { "middle of the last wrapped line, scrolled", { 161, 194 }, 350, 42 },
        { "the paragraph after it, scrolled", { 161, 194 }, 368, 43 },
        { "above the first line", { 194, 194 }, 190, std::nullopt },
        { "below the last line's band", { 194, 194 }, 194 + 80 * 17 + 2 * 15 + 17, std::nullopt },
    };
    for (const Case& item : cases) {
        const AtspiStackedLines lines = longFile(item.position);
        EXPECT_EQ(lines.lineAt(item.y), item.line) << item.name;
    }
}

TEST(AtspiStackedLinesTest, KnowsNoTopUntilTheScrolledLinesAreAdded)
{
    AtspiStackedLines lines(editor, Position { 161, 194 });
    for (int line = 0; line < 20; ++line) {
        lines.addLine(true);
    }
    EXPECT_EQ(lines.linesAbove(), 33);
    EXPECT_EQ(lines.top(5), std::nullopt);
    EXPECT_EQ(lines.lineAt(200), std::nullopt);
    EXPECT_EQ(lines.top(25), std::nullopt) << "a line not added yet";
}

} // namespace
} // namespace plim
