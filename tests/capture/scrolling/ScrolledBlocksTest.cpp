#include "capture/scrolling/ScrolledBlocks.h"
#include "capture/scrolling/RegionGrowth.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace plim {
namespace {

using Entry = ScrolledBlocks::Entry;

Entry piece(const QString& text, double x, double y, double width = 200, double height = 16)
{
    return Entry { text, Rect(x, y, width, height) };
}

QStringList textsOf(const std::vector<Entry>& entries)
{
    QStringList texts;
    for (const Entry& entry : entries) {
        texts.append(entry.text);
    }
    return texts;
}

// A page of lines 20 pt apart, the first at content y 100, seen through a viewport from screen
// y 100 to 300. Every fifth line reads "Reply", as under the posts of a thread.
struct ScrollingPage {
    static constexpr int lineCount = 40;

    enum class Replies { every5th, none };

    static QString lineText(int line, Replies replies)
    {
        return replies == Replies::every5th && line % 5 == 4 ? QStringLiteral("Reply")
                                                             : QStringLiteral("Line %1").arg(line);
    }
    static double contentTop(int line) { return 100 + 20.0 * line; }

    // What a read shows when the content is scrolled by `shift`.
    static std::vector<Entry> read(double shift, Replies replies = Replies::every5th)
    {
        std::vector<Entry> entries;
        for (int line = 0; line < lineCount; ++line) {
            const double top = contentTop(line) - shift;
            if (top >= 100 && top + 16 <= 300) {
                entries.push_back(piece(lineText(line, replies), 20, top));
            }
        }
        return entries;
    }

    // Every line seen by reads at shifts up to `lastShift`, in order.
    static QStringList linesUpTo(double lastShift, Replies replies = Replies::every5th)
    {
        QStringList texts;
        for (int line = 0; line < lineCount && contentTop(line) - lastShift + 16 <= 300; ++line) {
            texts.append(lineText(line, replies));
        }
        return texts;
    }
};

TEST(ScrolledBlocksTest, ReadsOfOverlappingWindowsComeOutOnceInOrder)
{
    struct Case {
        const char* name;
        bool settled;
        // How far the engine's believed offset is off the real shift.
        double hintError;
    };
    const Case cases[] = {
        { "settled reads, exact hints", true, 0 },
        { "settled reads, hints behind", true, -9 },
        { "moving reads, hints ahead", false, 11 },
        { "moving reads, exact hints", false, 0 },
    };
    const double shifts[] = { 0, 50, 110, 170, 230, 290, 350 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledBlocks blocks;
        for (double shift : shifts) {
            const double hint = shift == 0 ? c.hintError : shift - c.hintError;
            const double registered = blocks.merge(ScrollingPage::read(shift), c.settled, hint);
            // The first read fixes the content coordinates by its hint; every later read is
            // registered by its matches against them, whatever its own hint says.
            EXPECT_EQ(registered, shift + c.hintError) << "at shift " << shift;
        }
        const double last = shifts[std::size(shifts) - 1];
        const std::vector<Entry> ordered = blocks.orderedBlocks(std::nullopt, last + c.hintError);
        EXPECT_EQ(textsOf(ordered), ScrollingPage::linesUpTo(last));
        // Every line sits where the page puts it on screen now.
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            EXPECT_EQ(ordered[i].frame.minY(), ScrollingPage::contentTop(int(i)) - last)
                << ordered[i].text.toStdString();
        }
    }
}

TEST(ScrolledBlocksTest, AnEmptyReadChangesNothingAndReturnsTheHint)
{
    ScrolledBlocks blocks;
    blocks.merge({ piece(QStringLiteral("a"), 0, 100) }, true, 0);
    const ScrolledBlocks before = blocks;
    EXPECT_EQ(blocks.merge({}, true, 42), 42);
    EXPECT_EQ(blocks, before);
}

TEST(ScrolledBlocksTest, TheFirstReadIsPlacedByTheHint)
{
    for (bool settled : { true, false }) {
        ScrolledBlocks blocks;
        // Given out of reading order on purpose.
        EXPECT_EQ(blocks.merge({ piece(QStringLiteral("b"), 0, 150), piece(QStringLiteral("a"), 0, 100) },
                      settled, 30),
            30);
        const std::vector<ScrolledBlock> expected {
            { Rect(0, 130, 200, 16), QStringLiteral("a"), settled, false },
            { Rect(0, 180, 200, 16), QStringLiteral("b"), settled, false },
        };
        EXPECT_EQ(blocks.blocks, expected);
        ASSERT_TRUE(blocks.lastRead.has_value());
        EXPECT_EQ(blocks.lastRead->offset, 30);
        EXPECT_EQ(blocks.lastRead->shift, 30);
        EXPECT_EQ(textsOf(blocks.lastRead->blocks), QStringList({ "a", "b" }));
    }
}

TEST(ScrolledBlocksTest, TheShiftMostMatchesAgreeOnWins)
{
    struct Case {
        const char* name;
        // Known blocks (text, content top) and the read's pieces (text, screen top).
        std::vector<std::pair<QString, double>> known;
        std::vector<std::pair<QString, double>> read;
        double hint;
        double shift;
    };
    std::vector<std::pair<QString, double>> tenKnown, tenRead;
    for (int i = 0; i < 10; ++i) {
        tenKnown.emplace_back(QStringLiteral("T%1").arg(i), 400 + 20 * i);
        tenRead.emplace_back(QStringLiteral("T%1").arg(i), 100 + 20 * i);
    }
    auto withCoincidences = [&](auto list, double offset) {
        for (int i = 0; i < 3; ++i) {
            list.emplace_back(QStringLiteral("C%1").arg(i), 320 + 20 * i + offset);
        }
        return list;
    };
    // A text repeated down the page: "Reply" every 200 points from the top, and ten lines far
    // below them; and a run of five replies 20 points apart far from three lines.
    std::vector<std::pair<QString, double>> repliesAbove, repliesAboveRead = tenRead;
    for (int i = 0; i < 20; ++i) {
        repliesAbove.emplace_back(QStringLiteral("Reply"), 100 + 200 * i);
    }
    for (int i = 0; i < 10; ++i) {
        repliesAbove.emplace_back(QStringLiteral("T%1").arg(i), 6400 + 20 * i);
    }
    repliesAboveRead.emplace_back(QStringLiteral("Reply"), 310);
    std::vector<std::pair<QString, double>> threeAndRun, threeAndRunRead;
    for (int i = 0; i < 3; ++i) {
        threeAndRun.emplace_back(QStringLiteral("T%1").arg(i), 400 + 20 * i);
        threeAndRunRead.emplace_back(QStringLiteral("T%1").arg(i), 100 + 20 * i);
    }
    for (int i = 0; i < 5; ++i) {
        threeAndRun.emplace_back(QStringLiteral("Reply"), 5000 + 20 * i);
        threeAndRunRead.emplace_back(QStringLiteral("Reply"), 200 + 20 * i);
    }
    const Case cases[] = {
        { "ten matches far from the hint beat a repeated text near it", repliesAbove, repliesAboveRead, 0, 6300 },
        { "five aligned copies of a repeated text far from the hint beat three matches near it", threeAndRun,
            threeAndRunRead, 300, 4800 },
        { "ten matches beat a nearer hint and three coincidences", withCoincidences(tenKnown, 150),
            withCoincidences(tenRead, 0), 280, 300 },
        { "ten matches beat the coincidences' own shift as hint", withCoincidences(tenKnown, 150),
            withCoincidences(tenRead, 0), 150, 300 },
        { "equal counts: the median nearer the hint (upper)", { { "x", 200 }, { "y", 400 } },
            { { "x", 100 }, { "y", 200 } }, 190, 200 },
        { "equal counts: the median nearer the hint (lower)", { { "x", 200 }, { "y", 400 } },
            { { "x", 100 }, { "y", 200 } }, 110, 100 },
        { "a window's median is its lower middle element",
            { { "a", 200 }, { "b", 224 }, { "c", 248 }, { "d", 272 } },
            { { "a", 100 }, { "b", 120 }, { "c", 140 }, { "d", 160 } }, 0, 104 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledBlocks blocks;
        for (const auto& [text, top] : c.known) {
            blocks.blocks.push_back(ScrolledBlock { Rect(20, top, 200, 16), text, true, false });
        }
        std::vector<Entry> read;
        for (const auto& [text, top] : c.read) {
            read.push_back(piece(text, 20, top));
        }
        EXPECT_EQ(blocks.merge(read, true, c.hint), c.shift);
    }
}

// Only pieces matched to content already gathered tell how far the content went; a read of
// something that stays put (a text view given whole as one piece) carries the last shift over,
// and a read with nothing in common with the last is placed by its hint.
TEST(ScrolledBlocksTest, AShiftIsMeasuredOnlyWherePiecesMatchedToTheContentToldIt)
{
    const auto plain = ScrollingPage::Replies::none;
    const std::vector<Entry> wholeView { piece(QStringLiteral("Line 0\nLine 1\nLine 2"), 20, 100, 400, 200) };
    struct Case {
        const char* name;
        std::vector<Entry> first;
        std::vector<Entry> second;
        double hint;
        double shift;
        bool measured;
    };
    const Case cases[] = {
        { "lines that moved", ScrollingPage::read(0, plain), ScrollingPage::read(40, plain), 51, 40, true },
        { "a view given whole", wholeView, wholeView, 51, 0, false },
        { "nothing in common", ScrollingPage::read(0, plain), ScrollingPage::read(220, plain), 200, 200, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledBlocks blocks;
        blocks.merge(c.first, true, 0);
        ASSERT_TRUE(blocks.lastRead.has_value());
        EXPECT_FALSE(blocks.lastRead->measured) << "the first read is placed by its hint";
        EXPECT_EQ(blocks.merge(c.second, true, c.hint), c.shift);
        ASSERT_TRUE(blocks.lastRead.has_value());
        EXPECT_EQ(blocks.lastRead->measured, c.measured);
    }
}

TEST(ScrolledBlocksTest, AToolbarThatStaysInPlaceShowsOnce)
{
    ScrolledBlocks blocks;
    const auto plain = ScrollingPage::Replies::none;
    std::vector<Entry> first = ScrollingPage::read(0, plain);
    first.push_back(piece(QStringLiteral("Toolbar"), 10, 50, 80, 20));
    blocks.merge(first, true, 0);

    // The content jumps by 200 (no line in common), the toolbar stays.
    std::vector<Entry> second = ScrollingPage::read(200, plain);
    second.push_back(piece(QStringLiteral("Toolbar"), 12, 51, 80, 20));
    EXPECT_EQ(blocks.merge(second, true, 200), 200);

    const std::vector<Entry> ordered = blocks.orderedBlocks(std::nullopt, 200);
    EXPECT_EQ(textsOf(ordered).count(QStringLiteral("Toolbar")), 1);
    EXPECT_EQ(ordered.front(), piece(QStringLiteral("Toolbar"), 12, 51, 80, 20))
        << "kept at its screen frame";
    EXPECT_TRUE(blocks.blocks.front().fixed);
    QStringList expected { QStringLiteral("Toolbar") };
    expected += ScrollingPage::linesUpTo(200, plain);
    EXPECT_EQ(textsOf(ordered), expected);

    // From then on the toolbar is matched as a fixed block, whatever the shift.
    blocks.merge(
        { piece(QStringLiteral("Toolbar"), 12, 51, 80, 20), piece(QStringLiteral("Line 12"), 20, 120) }, true,
        140);
    EXPECT_EQ(textsOf(blocks.orderedBlocks(std::nullopt, 140)).count(QStringLiteral("Toolbar")), 1);
}

// A browser may give a row it has not drawn again at its old place while the rest of the list
// moved: the row is first taken for one that stays in place, then a settled read places it in the
// content. It comes out once, where the content has it.
TEST(ScrolledBlocksTest, ARowOnceTakenForAFixedPieceComesOutOnceWhenTheContentHasIt)
{
    ScrolledBlocks blocks;
    std::vector<Entry> first;
    for (int row = 1; row <= 6; ++row) {
        first.push_back(piece(QStringLiteral("Row %1").arg(row), 20, 25 * row));
    }
    blocks.merge(first, true, 0);
    // The list moved by 75, but "Row 5" is given where it was.
    std::vector<Entry> stale;
    for (int row = 4; row <= 9; ++row) {
        stale.push_back(piece(QStringLiteral("Row %1").arg(row), 20, 25 * row - (row == 5 ? 0 : 75)));
    }
    EXPECT_EQ(blocks.merge(stale, true, 75), 75);
    ASSERT_TRUE(std::any_of(blocks.blocks.begin(), blocks.blocks.end(),
        [](const ScrolledBlock& block) { return block.fixed && block.text == QStringLiteral("Row 5"); }))
        << "the fixture no longer shows a row taken for a fixed piece";
    std::vector<Entry> settled;
    for (int row = 4; row <= 9; ++row) {
        settled.push_back(piece(QStringLiteral("Row %1").arg(row), 20, 25 * row - 75));
    }
    blocks.merge(settled, true, 75);

    QStringList expected;
    for (int row = 1; row <= 9; ++row) {
        expected.append(QStringLiteral("Row %1").arg(row));
    }
    EXPECT_EQ(textsOf(blocks.orderedBlocks(std::nullopt, 75)), expected);
}

TEST(ScrolledBlocksTest, AMovingReadKeepsKnownFramesAndPlacesNewPiecesByTheirNeighbours)
{
    ScrolledBlocks blocks;
    blocks.merge({ piece(QStringLiteral("a"), 20, 100), piece(QStringLiteral("b"), 20, 200) }, true, 0);
    // Moving: "a" implies 30, "b" implies 36 (the page moved during the read); a new piece next
    // to "b" takes b's shift, and known blocks keep their frames.
    const double shift
        = blocks.merge({ piece(QStringLiteral("a"), 20, 70), piece(QStringLiteral("b"), 22, 164),
                           piece(QStringLiteral("c"), 20, 180) },
            false, 0);
    EXPECT_EQ(shift, 30);
    const std::vector<ScrolledBlock> expected {
        { Rect(20, 100, 200, 16), QStringLiteral("a"), true, false },
        { Rect(20, 200, 200, 16), QStringLiteral("b"), true, false },
        { Rect(20, 216, 200, 16), QStringLiteral("c"), false, false },
    };
    EXPECT_EQ(blocks.blocks, expected);
}

TEST(ScrolledBlocksTest, OrderedBlocksDropInexactCopiesAndKeepWhatMeetsTheClip)
{
    ScrolledBlocks blocks;
    blocks.blocks = {
        { Rect(0, 100, 100, 16), QStringLiteral("a"), true, false },
        { Rect(0, 450, 100, 16), QStringLiteral("a"), false, false }, // within 400 of the exact "a"
        { Rect(0, 600, 100, 16), QStringLiteral("a"), false, false }, // 500 away: another "a"
        { Rect(0, 20, 100, 16), QStringLiteral("bar"), false, true }, // fixed: screen coordinates
        { Rect(0, 700, 100, 16), QString(), true, false },
    };
    EXPECT_EQ(blocks.orderedBlocks(std::nullopt, 50),
        std::vector<Entry>({ piece(QStringLiteral("a"), 0, 50, 100), piece(QStringLiteral("a"), 0, 550, 100),
            piece(QStringLiteral("bar"), 0, 20, 100), piece(QString(), 0, 650, 100) }));
    // The clip keeps what meets it; a frame that only touches its edge does not.
    EXPECT_EQ(textsOf(blocks.orderedBlocks(Rect(0, 36, 100, 200), 50)), QStringList({ "a" }));
    EXPECT_EQ(blocks.text(std::nullopt, 50), QStringLiteral("a\n\na\n\nbar"));
    EXPECT_EQ(blocks.text(Rect(0, 640, 100, 100), 50), std::nullopt) << "only an empty text there";
}

// A long scroll, as a selection dragged down a long thread and back up past where it began:
// hundreds of reads, thousands of blocks, lines new at both ends, "Reply" under every post and a
// toolbar that stays. Every line comes out once, in order, where the page puts it.
TEST(ScrolledBlocksTest, ALongScrollBothWaysComesOutOnceInOrder)
{
    constexpr int lineCount = 1500;
    const auto lineText = [](int line) {
        return line % 5 == 4 ? QStringLiteral("Reply") : QStringLiteral("Line %1").arg(line);
    };
    const auto contentTop = [](int line) { return 100 + 20.0 * line; };
    // The viewport runs from screen y 100 to 700.
    const auto read = [&](double shift) {
        std::vector<Entry> entries;
        for (int line = 0; line < lineCount; ++line) {
            const double top = contentTop(line) - shift;
            if (top >= 100 && top + 16 <= 700) {
                entries.push_back(piece(lineText(line), 20, top));
            }
        }
        entries.push_back(piece(QStringLiteral("Toolbar"), 10, 60, 80, 20));
        return entries;
    };
    std::vector<double> shifts;
    for (double shift = 12'000; shift <= 20'000; shift += 140) {
        shifts.push_back(shift);
    }
    for (double shift = 19'860; shift >= 4'000; shift -= 140) {
        shifts.push_back(shift);
    }
    for (double shift = 4'140; shift <= 6'000; shift += 140) {
        shifts.push_back(shift);
    }

    const double lowest = *std::min_element(shifts.begin(), shifts.end());
    const double highest = *std::max_element(shifts.begin(), shifts.end());

    ScrolledBlocks blocks;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        const double hintError = i == 0 ? 0 : (i % 3 == 0 ? 7 : -5);
        // Some reads are taken while the content moves; a line first seen in one of them is
        // placed exactly by the next settled read. (The reads at the far ends are settled: a
        // line seen only while moving may be hidden as a copy of a repeated text nearby.)
        const bool atAnEnd = shifts[i] == lowest || shifts[i] == highest;
        const bool settled = i % 4 != 1 || atAnEnd;
        const double registered = blocks.merge(read(shifts[i]), settled, shifts[i] + hintError);
        ASSERT_EQ(registered, shifts[i]) << "read " << i;
    }

    QStringList expected { QStringLiteral("Toolbar") };
    std::vector<double> expectedTops { 60 };
    const double last = shifts.back();
    for (int line = 0; line < lineCount; ++line) {
        if (contentTop(line) - lowest >= 100 && contentTop(line) - highest + 16 <= 700) {
            expected.append(lineText(line));
            expectedTops.push_back(contentTop(line) - last);
        }
    }
    const std::vector<Entry> ordered = blocks.orderedBlocks(std::nullopt, last);
    ASSERT_EQ(textsOf(ordered).join(u'|').toStdString(), expected.join(u'|').toStdString());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_EQ(ordered[i].frame.minY(), expectedTops[i]) << ordered[i].text.toStdString();
    }
    EXPECT_EQ(blocks.blocks.size(), ordered.size());
}

TEST(ScrolledBlocksTest, ReadingOrderGoesByRowThenByLeftEdge)
{
    struct Case {
        Rect a, b;
        bool aFirst;
    };
    const Case cases[] = {
        { Rect(50, 100, 10, 10), Rect(10, 103, 10, 10), false }, // one row: left edge decides
        { Rect(10, 103, 10, 10), Rect(50, 100, 10, 10), true },
        { Rect(10, 104, 10, 10), Rect(50, 100, 10, 10), true }, // 4 apart is still one row
        { Rect(50, 100, 10, 10), Rect(10, 105, 10, 10), true }, // 5 apart: top decides
        { Rect(10, 105, 10, 10), Rect(50, 100, 10, 10), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrolledBlocks::readingOrder(c.a, c.b), c.aFirst) << c.a.minX() << "," << c.a.minY();
    }
}

TEST(RegionGrowthTest, TakesInOnlyFramesThatMeetTheRectangleItself)
{
    const Rect rect(100, 100, 100, 100);
    const Rect touching(150, 180, 100, 40); // overlaps the rectangle
    const Rect chained(240, 210, 50, 50); // meets only `touching`
    const Rect edge(200, 100, 20, 20); // shares an edge: no overlap
    EXPECT_EQ(RegionGrowth::expand({ chained, touching, edge }, rect), Rect(100, 100, 150, 120));
    EXPECT_EQ(RegionGrowth::expand({}, rect), rect);
}

} // namespace
} // namespace plim
