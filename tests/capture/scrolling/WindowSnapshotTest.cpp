#include "capture/support/ParserTreeBuilder.h"

#include "capture/scrolling/ScrollSelection.h"
#include "capture/scrolling/WindowSnapshot.h"
#include "capture/scrolling/WindowSnapshotCache.h"
#include "capture/scrolling/WindowSnapshotReader.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"

#include <QStringList>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using Entry = ScrolledBlocks::Entry;

// An element known by number, enough to tell windows apart.
class NumberedRef final : public AXElementRef {
public:
    explicit NumberedRef(int number)
        : m_number(number)
    {
    }
    bool isEqual(const AXElementRef& other) const override
    {
        const auto* numbered = dynamic_cast<const NumberedRef*>(&other);
        return numbered != nullptr && numbered->m_number == m_number;
    }
    std::size_t hashValue() const override { return std::size_t(m_number); }

private:
    int m_number;
};

AXUIElement window(int number)
{
    return AXUIElement::make(std::make_shared<NumberedRef>(number));
}

const Date start { 1'700'000'000 };

WindowSnapshot snapshot(
    Rect frame, double age = 0, bool wide = false, std::optional<Rect> clip = std::nullopt)
{
    WindowSnapshot result;
    result.windowFrame = frame;
    result.clip = clip.value_or(frame);
    result.capturedAt = start.addingSeconds(-age);
    result.wide = wide;
    return result;
}

// A window of 800 x 600 with a toolbar above a scroll area that holds a web page; the page's
// text runs far below the window, as a wide read gives it.
AXTreeNode page()
{
    Ax web = node("AXWebArea").at(0, 40, 600, 560);
    for (int i = 0; i < 30; ++i) {
        const QByteArray line = QStringLiteral("Paragraph %1").arg(i).toUtf8();
        web.add(group({ text(line.constData()).at(20, 60 + 60 * i, 300, 16) }).at(20, 60 + 60 * i, 300, 16));
    }
    return node("AXWindow",
        { group({ text("Toolbar").at(10, 5, 80, 20) }).at(0, 0, 800, 40),
            node("AXScrollArea", { web }).at(0, 40, 800, 560) })
        .at(0, 0, 800, 600);
}

QStringList textsOf(const std::vector<Entry>& entries)
{
    QStringList texts;
    for (const Entry& entry : entries) {
        texts.append(entry.text);
    }
    return texts;
}

class WindowSnapshotCacheTest : public ::testing::Test {
protected:
    sim::SimClock m_clock;
    sim::SimScheduler m_scheduler { m_clock };
    WindowSnapshotCache m_cache { m_scheduler.main() };
};

WindowSnapshot areaOnly(WindowSnapshot snapshot)
{
    snapshot.areaOnly = true;
    return snapshot;
}

TEST_F(WindowSnapshotCacheTest, LookupFindsOnlyFreshFittingSnapshots)
{
    const Rect frame(100, 100, 800, 600);
    struct Case {
        const char* name;
        WindowSnapshot stored;
        int asked; // window number looked up
        bool requireWide;
        double maxAge;
        Rect windowFrame;
        Rect region;
        bool found;
    };
    const Case cases[] = {
        { "1.2 s old, observation's 1.5 s", snapshot(frame, 1.2), 1, false, 1.5, frame, frame, true },
        { "1.2 s old, window look-up's 1.0 s", snapshot(frame, 1.2), 1, false, 1.0, frame, frame, false },
        { "another window", snapshot(frame), 2, false, 1.0, frame, frame, false },
        { "window moved by 1 pt", snapshot(frame), 1, false, 1.0, frame.offsetBy(1, -1), frame, true },
        { "window moved by 1.5 pt", snapshot(frame), 1, false, 1.0, frame.offsetBy(1.5, 0), frame, false },
        { "window grew by 1.5 pt", snapshot(frame), 1, false, 1.0, Rect(100, 100, 800, 601.5), frame, false },
        { "clip 1 pt smaller on each side", snapshot(frame, 0, false, frame.insetBy(1, 1)), 1, false, 1.0,
            frame, frame, true },
        { "clip 2 pt smaller on each side", snapshot(frame, 0, false, frame.insetBy(2, 2)), 1, false, 1.0,
            frame, frame, false },
        { "wide snapshot, any region", snapshot(frame, 0, true, frame.insetBy(200, 200)), 1, true, 1.0, frame,
            frame, true },
        { "wide required, limited snapshot", snapshot(frame), 1, true, 1.0, frame, frame, false },
        { "the scroll area alone, for the scrolled region", areaOnly(snapshot(frame, 0, true)), 1, true, 1.0,
            frame, frame, true },
        { "the scroll area alone, for a region anywhere", areaOnly(snapshot(frame, 0, true)), 1, false, 1.0,
            frame, frame, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSnapshotCache cache(m_scheduler.main());
        cache.store(c.stored, window(1));
        const auto found
            = cache.lookup(window(c.asked), c.requireWide, start, c.maxAge, c.windowFrame, c.region);
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(*found, c.stored);
        }
    }
}

TEST_F(WindowSnapshotCacheTest, StoreKeepsTheNewestReadOfSixWindows)
{
    const Rect frame(0, 0, 100, 100);
    m_cache.store(snapshot(frame, 0), window(1));
    m_cache.store(snapshot(frame, 1), window(1)); // an older read arriving late
    ASSERT_EQ(m_cache.entries().size(), 1u);
    EXPECT_EQ(m_cache.entries().front().second.capturedAt, start);

    for (int number = 2; number <= 7; ++number) {
        m_cache.store(snapshot(frame, 0), window(number));
    }
    std::vector<int> kept;
    for (const auto& [key, stored] : m_cache.entries()) {
        kept.push_back(int(key.element.hashValue()));
    }
    EXPECT_EQ(kept, std::vector<int>({ 2, 3, 4, 5, 6, 7 })) << "the seventh window drops the first";

    // A newer read of a stored window moves it to the end, so it is dropped last.
    m_cache.store(snapshot(frame, -1), window(2));
    m_cache.store(snapshot(frame, 0), window(8));
    EXPECT_EQ(int(m_cache.entries().front().first.element.hashValue()), 4);
    EXPECT_EQ(int(m_cache.entries().back().first.element.hashValue()), 8);
}

TEST_F(WindowSnapshotCacheTest, IsForTheMainThreadOnly)
{
    const auto other = m_scheduler.makeSerialQueue(QStringLiteral("elsewhere"));
    other->post(
        [this] { EXPECT_DEBUG_DEATH(m_cache.store(snapshot(Rect(0, 0, 10, 10)), window(1)), "isCurrent"); });
    m_scheduler.runUntilIdle();
}

TEST(WindowSnapshotTest, ClippedCaptureIsCutToTheWindowOrItsBand)
{
    const Rect frame(100, 100, 400, 300);
    WindowSnapshot limited = snapshot(frame);
    limited.root = page();
    WindowSnapshot wide = limited;
    wide.wide = true;

    const std::optional<AXCapture> inside = limited.clippedCapture(Rect(50, 150, 100, 100));
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->clip, Rect(100, 150, 50, 100));
    EXPECT_EQ(inside->root, WindowSnapshot::withoutHiddenParts(limited.root, std::nullopt))
        << "the page's text below its area is out of view";
    EXPECT_FALSE(inside->windowTitle || inside->pageTitle || inside->pageURL);

    const Rect farBelow(150, 5000, 100, 100);
    EXPECT_FALSE(limited.clippedCapture(farBelow).has_value());
    ASSERT_TRUE(wide.clippedCapture(farBelow).has_value());
    EXPECT_EQ(wide.clippedCapture(farBelow)->clip, farBelow);
    EXPECT_FALSE(wide.clippedCapture(Rect(600, 5000, 100, 100)).has_value()) << "beside the window's band";
}

TEST(WindowSnapshotTest, ScrollAreaIsTheSmallestAreaUnderThePoint)
{
    const AXTreeNode root = page();
    struct Case {
        const char* name;
        Point point;
        std::optional<QString> role;
    };
    const Case cases[] = {
        { "web area inside the scroll area", { 100, 100 }, QStringLiteral("AXWebArea") },
        { "scroll area beside the web area", { 700, 100 }, QStringLiteral("AXScrollArea") },
        { "toolbar: no area", { 100, 10 }, std::nullopt },
    };
    for (const Case& c : cases) {
        const AXTreeNode* area = WindowSnapshot::scrollArea(root, c.point);
        EXPECT_EQ(area != nullptr ? area->role : std::nullopt, c.role) << c.name;
    }
    // Equal areas: the first in tree order.
    const AXTreeNode twins = group({ node("AXScrollArea").at(0, 0, 10, 10).title("first"),
        node("AXWebArea").at(0, 0, 10, 10).title("second") });
    EXPECT_EQ(WindowSnapshot::scrollArea(twins, { 5, 5 })->title, QStringLiteral("first"));
}

// A browser names a list given "overflow: auto" by what it holds, and gives each of its rows where
// it would lie unclipped: the list whose rows reach past its frame is the area that scrolls, not
// the page around it. A list that holds its rows, or one outside any page, is no such box.
TEST(WindowSnapshotTest, ScrollAreaIsAPagesListWhoseRowsReachPastIt)
{
    const auto list = [](const char* role, const char* name, double top, double height, double firstRow) {
        static const char* const rows[]
            = { "Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Row 6", "Row 7", "Row 8" };
        Ax box = node(role).at(20, top, 300, height).title(name);
        for (int row = 0; row < 8; ++row) {
            box.add(text(rows[row]).at(20, firstRow + 25 * row, 300, 25));
        }
        return box;
    };
    // The browser's pane around its page has the page's frame, and comes first.
    const AXTreeNode window = node("AXWindow",
        { node("AXScrollArea",
              { node("AXWebArea",
                  { text("Line 9").at(20, 50, 300, 16), list("AXList", "scrolled down", 100, 100, 100),
                      list("AXTable", "scrolled up", 250, 100, 200),
                      list("AXList", "holds its rows", 400, 200, 400) })
                      .at(0, 0, 400, 700)
                      .title("page") })
                .at(0, 0, 400, 700)
                .title("pane"),
            list("AXList", "outside the page", 100, 100, 100).at(500, 100, 300, 100) })
                                  .at(0, 0, 900, 700);
    struct Case {
        const char* name;
        const AXTreeNode& root;
        Point point;
        std::optional<QString> title;
    };
    const AXTreeNode& scrolledDown = window.children[0].children[0].children[1];
    const Case cases[] = {
        { "rows below the list", window, { 100, 150 }, QStringLiteral("scrolled down") },
        { "rows above the list", window, { 100, 300 }, QStringLiteral("scrolled up") },
        { "a list holding its rows is part of the page", window, { 100, 450 }, QStringLiteral("pane") },
        { "the page beside the lists", window, { 100, 60 }, QStringLiteral("pane") },
        { "a list outside a page", window, { 600, 150 }, std::nullopt },
        { "the list read alone", scrolledDown, { 100, 150 }, QStringLiteral("scrolled down") },
        { "the list read alone, the point outside it", scrolledDown, { 100, 250 }, std::nullopt },
    };
    for (const Case& c : cases) {
        const AXTreeNode* area = WindowSnapshot::scrollArea(c.root, c.point);
        EXPECT_EQ(area != nullptr ? area->title : std::nullopt, c.title) << c.name;
    }
    // Read whole, the page's lines around the list are no part of what the list scrolls.
    WindowSnapshot read = snapshot(Rect(0, 0, 900, 700), 0, true);
    read.root = window;
    const QStringList texts = textsOf(read.scrollAreaEntries({ 100, 150 }));
    EXPECT_EQ(texts.filter(QStringLiteral("Row ")).size(), 8) << texts.join(u',').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Line 9")));
}

// A box read alone is the area under every point its frame holds, whatever its application calls
// it at that read: a busy browser answered the box as a plain group this time. What it holds is
// what the area scrolls.
TEST(WindowSnapshotTest, ABoxReadAloneIsTheAreaWhateverItsRoleAtThatRead)
{
    WindowSnapshot read = snapshot(Rect(0, 0, 800, 600), 0, true);
    read.areaOnly = true;
    read.root = group({ text("Row 1").at(20, 60, 300, 20), text("Row 2").at(20, 120, 300, 20) }).at(20, 50, 300, 100);
    struct Case {
        const char* name;
        Point point;
        bool area;
    };
    const Case cases[] = {
        { "inside the box", { 100, 60 }, true },
        { "outside the box", { 100, 300 }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read.areaUnder(c.point), c.area ? &read.root : nullptr) << c.name;
    }
    EXPECT_EQ(textsOf(read.scrollAreaEntries({ 100, 60 })),
        QStringList({ QStringLiteral("Row 1"), QStringLiteral("Row 2") }));
    // Not read alone, the same tree has no area: it is a part of a window like any other.
    read.areaOnly = false;
    EXPECT_EQ(read.areaUnder({ 100, 60 }), nullptr);
}

TEST(WindowSnapshotTest, ScrollAreaEntriesReadTheAreaUnderThePoint)
{
    WindowSnapshot limited = snapshot(Rect(0, 0, 800, 600));
    limited.root = page();
    const QStringList onScreen = textsOf(limited.scrollAreaEntries({ 100, 100 }));
    EXPECT_FALSE(onScreen.contains(QStringLiteral("Toolbar")));
    EXPECT_EQ(onScreen.front(), QStringLiteral("Paragraph 0"));
    EXPECT_EQ(onScreen.back(), QStringLiteral("Paragraph 8")) << "the last one inside the window";

    WindowSnapshot wide = limited;
    wide.wide = true;
    const std::vector<Entry> all = wide.scrollAreaEntries({ 100, 100 });
    ASSERT_EQ(all.size(), 30u);
    EXPECT_EQ(all.back(), (Entry { QStringLiteral("Paragraph 29"), Rect(20, 1800, 300, 16) }))
        << "own frame kept";

    // Outside every area the whole tree is read.
    EXPECT_TRUE(textsOf(limited.scrollAreaEntries({ 100, 10 })).contains(QStringLiteral("Toolbar")));
}

TEST(WindowSnapshotTest, ContentExtentCountsOnlyBeyondThirtyPoints)
{
    const Rect frame(0, 0, 800, 600);
    struct Case {
        const char* name;
        double lowestBottom;
        double highestTop;
        std::optional<double> top, bottom;
    };
    const Case cases[] = {
        { "25 pt below the window, 20 pt above the area", 625, 80, std::nullopt, std::nullopt },
        { "31 pt below the window, 31 pt above the area", 631, 69, 69, 631 },
    };
    for (const Case& c : cases) {
        WindowSnapshot wide = snapshot(frame, 0, true);
        wide.root = node("AXWindow",
            { node("AXScrollArea",
                { text("top").at(0, c.highestTop, 100, 20),
                    text("bottom").at(0, c.lowestBottom - 20, 100, 20),
                    group().at(0, -5'000'000, 100, 10'000'000), // bogus: too tall to count
                    text("flat").at(0, 2000, 100, 0.5) })
                    .at(0, 100, 800, 500) })
                        .at(0, 0, 800, 600);
        EXPECT_EQ(wide.contentExtent({ 50, 300 }), (WindowSnapshot::Extent { c.top, c.bottom })) << c.name;
    }
}

TEST(WindowSnapshotTest, RegionFramesAndEntriesAreCutToTheRegion)
{
    WindowSnapshot limited = snapshot(Rect(0, 0, 800, 600));
    limited.root = page();
    const Rect region(0, 50, 100, 100); // Paragraphs 0 and 1 at x 20 to 320, cut at 100
    const std::vector<Rect> frames = limited.regionFrames(region);
    EXPECT_EQ(frames, std::vector<Rect>({ Rect(20, 60, 80, 16), Rect(20, 120, 80, 16) }));
    const std::vector<Entry> entries = limited.regionEntries(region);
    EXPECT_EQ(textsOf(entries), QStringList({ "Paragraph 0", "Paragraph 1" }));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].frame, frames[1]);
    EXPECT_TRUE(limited.regionFrames(Rect(900, 0, 10, 10)).empty());
}

// A window whose page, scrolled by `scrolled`, holds a box that scrolls a list of its own above
// twenty lines: the box shows rows 1 to 4 of 8, and the rows it hides are given where they would
// stand unclipped, over the first lines below the box, as a browser gives them.
AXTreeNode pageWithBox(double scrolled)
{
    const double boxTop = 60 - scrolled;
    Ax box = node("AXScrollArea").at(20, boxTop, 300, 100);
    for (int row = 1; row <= 8; ++row) {
        const QByteArray name = QStringLiteral("Row %1").arg(row).toUtf8();
        const double top = boxTop + 25 * (row - 1);
        box.add(group({ text(name.constData()).at(20, top, 100, 20) }).at(20, top, 300, 25));
    }
    Ax web = node("AXWebArea", { box }).at(0, 40, 800, 560);
    for (int line = 1; line <= 20; ++line) {
        const QByteArray name = QStringLiteral("Line %1").arg(line).toUtf8();
        const double top = 170 - scrolled + 30 * (line - 1);
        web.add(node("AXParagraph", { text(name.constData()).at(20, top, 200, 20) }).at(20, top, 600, 20));
    }
    return node("AXWindow", { web }).at(0, 0, 800, 600);
}

// "Row 1" to "Row 3" for names("Row", 1, 3), one a line.
std::string names(const char* prefix, int first, int last)
{
    QStringList result;
    for (int n = first; n <= last; ++n) {
        result.append(QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(n));
    }
    return result.join(QLatin1Char('\n')).toStdString();
}

// The lines of the texts, one a line, however the parser grouped them into pieces.
std::string linesOf(const QStringList& texts)
{
    return texts.join(QLatin1Char('\n')).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('\n')).toStdString();
}

TEST(WindowSnapshotTest, AnAreaInsideTheReadOneShowsOnlyWhatItsFrameHolds)
{
    WindowSnapshot wide = snapshot(Rect(0, 0, 800, 600), 0, true);
    wide.root = pageWithBox(0);
    struct Case {
        const char* name;
        Point point;
        std::string texts;
    };
    const Case cases[] = {
        { "the page around the box: the box's hidden rows are out of view", { 30, 180 },
            names("Row", 1, 4) + "\n" + names("Line", 1, 20) },
        { "the box itself: all its rows, shown or not", { 30, 70 }, names("Row", 1, 8) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(textsOf(wide.scrollAreaEntries(c.point))), c.texts) << c.name;
    }

    // Below the box, a region meets the lines alone, whether the read was wide or not.
    const Rect belowTheBox(0, 165, 400, 90);
    WindowSnapshot limited = wide;
    limited.wide = false;
    for (const WindowSnapshot& read : { wide, limited }) {
        EXPECT_EQ(linesOf(textsOf(read.regionEntries(belowTheBox))), names("Line", 1, 3))
            << "wide: " << read.wide;
    }

    // The content reaches as far as the page's lines, not the box's rows, above the box.
    EXPECT_EQ(wide.contentExtent({ 30, 180 }).bottom, 170 + 30 * 19 + 20);
}

// How far a read's text reaches on from what its area shows: a box that gives all its rows
// reaches to its last row; a gap taller than a quarter of what the area shows ends the reach.
TEST(WindowSnapshotTest, TheSeenSpanRunsOnFromWhatTheAreaShowsToTheFirstGap)
{
    WindowSnapshot wide = snapshot(Rect(0, 0, 800, 600), 0, true);
    wide.root = pageWithBox(0);
    // Rows 25 points apart from 60; lines 30 points apart from 170, the last ending at 760.
    const std::optional<SeenSpan> box = wide.seenSpan(wide.scrollAreaEntries({ 30, 70 }), { 30, 70 });
    EXPECT_EQ(box, (SeenSpan { 60, 60 + 25 * 7 + 20 })) << "the hidden rows are text the read holds";
    const std::optional<SeenSpan> page = wide.seenSpan(wide.scrollAreaEntries({ 30, 180 }), { 30, 180 });
    EXPECT_EQ(page, (SeenSpan { 60, 170 + 30 * 19 + 20 }));

    // An area from 100 to 200 showing two lines, with one above and one below it, each 15 points
    // away, and one more 35 points further on each way: more than a quarter of the area apart.
    WindowSnapshot view = snapshot(Rect(0, 0, 800, 600), 0, true);
    Ax area = node("AXScrollArea").at(0, 100, 400, 100);
    for (const auto& [name, top] :
        { std::pair { "far above", 10 }, std::pair { "above", 65 }, std::pair { "first", 100 },
            std::pair { "second", 160 }, std::pair { "below", 195 }, std::pair { "far below", 250 } }) {
        area.add(group({ text(name).at(0, top, 100, 20) }).at(0, top, 400, 20));
    }
    view.root = node("AXWindow", { area }).at(0, 0, 800, 600);
    const std::vector<Entry> entries = view.scrollAreaEntries({ 50, 150 });
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(view.seenSpan(entries, { 50, 150 }), (SeenSpan { 65, 215 }));
    // Nothing the area shows: no reach to tell.
    const std::vector<Entry> outside(entries.begin(), entries.begin() + 2);
    EXPECT_FALSE(view.seenSpan(outside, { 50, 150 }).has_value());
}

TEST(WindowSnapshotTest, WithoutHiddenPartsCopiesOnlyWhatAnAreaHides)
{
    // Nothing out of view: nothing copied.
    EXPECT_FALSE(WindowSnapshot::withoutHiddenParts(page(), Point { 100, 100 }).has_value())
        << "the page's own text below the window belongs to the area being read";

    // A container a toolkit gives no size hides nothing; its children are judged on their own.
    const AXTreeNode area = node("AXScrollArea",
        { group({ text("shown").at(0, 10, 50, 10), text("hidden").at(0, 200, 50, 10) }).at(0, 0, 0, 0),
            text("no size").at(0, 300, 0, 0) })
                                .at(0, 0, 100, 100);
    const std::optional<AXTreeNode> shown = WindowSnapshot::withoutHiddenParts(group({ area }), std::nullopt);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown,
        AXTreeNode(group({ node("AXScrollArea",
            { group({ text("shown").at(0, 10, 50, 10) }).at(0, 0, 0, 0), text("no size").at(0, 300, 0, 0) })
                .at(0, 0, 100, 100) })));
    EXPECT_FALSE(WindowSnapshot::withoutHiddenParts(group({ area }), Point { 50, 50 }).has_value())
        << "the area being scrolled keeps all it holds";
}

// Reads of a page taken while it scrolls, merged: each line comes once and in order, and the
// rows the box hides never do, though they lie over the lines in every read.
TEST(WindowSnapshotTest, ReadsOfAPageMergeAroundABoxThatScrollsOnItsOwn)
{
    ScrolledBlocks blocks;
    double shift = 0;
    for (const double scrolled : { 0.0, 45.0, 90.0, 135.0, 180.0 }) {
        WindowSnapshot read = snapshot(Rect(0, 0, 800, 600), 0, true);
        read.root = pageWithBox(scrolled);
        shift = blocks.merge(read.scrollAreaEntries({ 30, 180 }), true, scrolled);
        EXPECT_EQ(shift, scrolled);
    }
    const std::optional<QString> text = blocks.text(std::nullopt, shift);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(linesOf({ *text }), names("Row", 1, 4) + "\n" + names("Line", 1, 20));
}

// Reads of one long paragraph, each limited to the window, so each cuts it at other lines: merged,
// every line comes once, in order, still one paragraph.
TEST(WindowSnapshotTest, ReadsThatCutAParagraphAtOtherLinesMergeEachLineOnce)
{
    const auto paragraphAt = [](double scrolled) {
        Ax web = node("AXWebArea").at(0, 0, 400, 300);
        for (int line = 1; line <= 30; ++line) {
            const QByteArray name = QStringLiteral("Line %1").arg(line).toUtf8();
            web.add(text(name.constData()).at(20, 10 - scrolled + 22 * (line - 1), 200, 20));
        }
        return AXTreeNode(node("AXWindow", { web }).at(0, 0, 400, 300));
    };
    ScrolledBlocks blocks;
    for (const double scrolled : { 0.0, 44.0, 88.0, 132.0 }) {
        WindowSnapshot read = snapshot(Rect(0, 0, 400, 300));
        read.root = paragraphAt(scrolled);
        blocks.merge(read.scrollAreaEntries({ 100, 100 }), true, scrolled);
    }
    // The last read shows lines 7 to 19 whole (the window ends at 300).
    EXPECT_EQ(blocks.text(std::nullopt, 132).value_or(QString()).toStdString(), names("Line", 1, 19));
}

// A window whose text view, with no scroll pane around it and scrolled by `scrolled`, lies between
// a menu and a tab bar on the lines' own heights, as Qt's text views stand in an editor.
AXTreeNode editorWithTextView(double scrolled)
{
    Ax view = node("AXTextArea").at(0, 30, 400, 200);
    for (int line = 1; line <= 30; ++line) {
        const QByteArray name = QStringLiteral("Line %1").arg(line).toUtf8();
        view.add(text(name.constData()).at(20, 40 - scrolled + 22 * (line - 1), 200, 20));
    }
    return node("AXWindow",
        { group({ text("File Edit").at(0, 5, 100, 20) }).at(0, 0, 400, 30), view,
            group({ text("files").at(300, 40, 50, 20) }).at(300, 30, 100, 200),
            group({ text("log").at(0, 240, 100, 20) }).at(0, 230, 400, 70) })
        .at(0, 0, 400, 300);
}

// Reads of a text view that scrolls by itself, merged: its lines alone, each once and in order;
// nothing of the menu, tab bar or log around it, which stand still while the text moves.
TEST(WindowSnapshotTest, ReadsOfATextViewWithoutAScrollPaneMergeItsLinesAlone)
{
    const AXTreeNode editor = editorWithTextView(0);
    const AXTreeNode* view = WindowSnapshot::scrollArea(editor, { 100, 50 });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role, QStringLiteral("AXTextArea"));
    const AXTreeNode withPage = page();
    EXPECT_EQ(WindowSnapshot::scrollArea(withPage, { 100, 100 })->role, QStringLiteral("AXWebArea"))
        << "a scroll or web area goes before a text area";

    ScrolledBlocks blocks;
    double shift = 0;
    for (const double scrolled : { 0.0, 96.0, 192.0, 288.0, 384.0, 480.0 }) {
        WindowSnapshot read = snapshot(Rect(0, 0, 400, 300), 0, true);
        read.root = editorWithTextView(scrolled);
        shift = blocks.merge(read.scrollAreaEntries({ 100, 50 }), true, scrolled);
        EXPECT_EQ(shift, scrolled);
    }
    EXPECT_EQ(linesOf({ blocks.text(std::nullopt, shift).value_or(QString()) }), names("Line", 1, 30));
}

// The lines of `text` that start with `prefix`, one a line.
std::string linesStartingWith(const QString& text, const char* prefix)
{
    QStringList kept;
    for (const QString& line : QString::fromStdString(linesOf({ text })).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(prefix))) {
            kept.append(line);
        }
    }
    return kept.join(QLatin1Char('\n')).toStdString();
}

// A read as a browser and a text editor gave it while the region scrolled them: how far the
// content had really moved, the offset the reader believed, and how much of the content the read
// held (the browser gives a varying stretch of a long page; the editor only the lines in view).
struct RecordedRead {
    double scrolled;
    double believed;
    int lastLine;
    bool settled = true;
};

// A page as a browser gives it while it scrolls as a whole: a box of rows 25 high that scrolls on
// its own, whose last shown row reaches 15 points below the box, over the first of 40 lines 30
// high that follow the box closely, in one flow. The box hides the rest of its rows.
AXTreeNode browserPage(double scrolled, int lastLine)
{
    const double boxTop = 242 - scrolled;
    Ax box = node("AXScrollArea").at(21, boxTop, 300, 186);
    Ax rows = list();
    for (int row = 1; row <= 40; ++row) {
        const QByteArray name = QStringLiteral("Row %1").arg(row).toUtf8();
        rows.add(text(name.constData()).at(62, boxTop + 1 + 25 * (row - 1), 260, 25));
    }
    box.add(rows.at(62, boxTop + 1, 260, 1000));
    Ax lines = group();
    for (int line = 1; line <= lastLine; ++line) {
        const QByteArray name = QStringLiteral("Line %1").arg(line).toUtf8();
        lines.add(text(name.constData()).at(21, boxTop + 186 + 30 * (line - 1), 860, 30));
    }
    lines.at(21, boxTop + 186, 860, 30 * lastLine);
    Ax web = node("AXWebArea", { box, lines }).at(1, 110, 900, 670);
    return node("AXWindow", { web }).at(1, 20, 900, 760);
}

// A text editor's view of 40 lines 18 high, each ending in a line break, of which it gives only
// those in view, as line nodes.
AXTreeNode editorView(double scrolled, int)
{
    Ax area = node("AXTextArea").at(65, 111, 575, 236);
    for (int line = 1; line <= 40; ++line) {
        const double top = 111 + 18 * (line - 1) - scrolled;
        if (top + 18 > 91 && top < 347) {
            const QByteArray value = QStringLiteral("Line %1\n").arg(line).toUtf8();
            area.add(lineNode(value.constData()).at(91, top, 216, 18));
        }
    }
    return node("AXWindow", { node("AXScrollArea", { area }).at(65, 111, 590, 236) }).at(60, 60, 600, 320);
}

// Reads recorded while a region scrolled a browser's page and an editor's document to their ends,
// merged: every line comes once, in order.
TEST(WindowSnapshotTest, RecordedReadsOfAPageAndADocumentMergeEveryLineOnce)
{
    struct Case {
        const char* name;
        AXTreeNode (*content)(double, int);
        Point point;
        std::vector<RecordedRead> reads;
    };
    const Case cases[] = {
        { "a browser's page below a box", &browserPage, { 200, 500 },
            { { 0, 0, 12 }, { 114, 114, 24 }, { 202, 114, 40, false }, { 202, 202, 40 }, { 342, 312, 21, false },
                { 456, 342, 40, false }, { 456, 456, 16 }, { 544, 574, 11, false }, { 684, 574, 27, false },
                { 684, 654, 17 }, { 798, 684, 12, false }, { 798, 798, 8 }, { 842, 848, 40 }, { 868, 848, 8 } } },
        { "an editor's document", &editorView, { 300, 200 },
            { { 0, 0, 0 }, { 38, 38, 0, false }, { 76, 38, 0, false }, { 76, 76, 0 }, { 114, 114, 0 },
                { 152, 152, 0 }, { 190, 190, 0 }, { 267, 267, 0 }, { 305, 305, 0 }, { 343, 343, 0 },
                { 381, 381, 0 }, { 420, 420, 0 }, { 458, 458, 0 }, { 502, 502, 0 } } },
    };
    for (const Case& c : cases) {
        ScrolledBlocks blocks;
        double shift = 0;
        for (const RecordedRead& recorded : c.reads) {
            WindowSnapshot read = snapshot(Rect(0, 0, 1, 1), 0, recorded.scrolled > 0);
            read.root = c.content(recorded.scrolled, recorded.lastLine);
            read.windowFrame = *read.root.frame;
            read.clip = read.windowFrame;
            shift = blocks.merge(read.scrollAreaEntries(c.point), recorded.settled, recorded.believed);
        }
        EXPECT_EQ(linesStartingWith(blocks.text(std::nullopt, shift).value_or(QString()), "Line"),
            names("Line", 1, 40))
            << c.name;
    }
}

TEST(ScrollSelectionTest, NoteMoveAndSettling)
{
    ScrollSelection selection(WindowSnapshotCache::Key { window(1) }, { 10, 10 });
    EXPECT_EQ(selection.lastMovedAt, ScrollSelection::distantPast);
    WindowSnapshot before = snapshot(Rect(0, 0, 10, 10));
    before.capturedAt = start.addingSeconds(-0.1);
    before.duration = 0.5;
    EXPECT_TRUE(selection.isSettled(before)) << "nothing has moved yet";

    selection.noteMove(start);
    selection.noteMove(start.addingSeconds(1));
    EXPECT_EQ(selection.firstMovedAt, start);
    EXPECT_EQ(selection.lastMovedAt, start.addingSeconds(1));
    EXPECT_TRUE(selection.isSettled(before)) << "read before the first move";

    // Reads of 0.4 s: settled only when begun at least 0.3 s after the move before them and
    // ended before the next, whenever they are asked about.
    struct Case {
        double beganAfterLastMove;
        bool settled;
    };
    for (const Case& c : { Case { 0.2, false }, Case { 0.3, true }, Case { 0.7, true },
             Case { -0.5, true }, Case { -0.2, false }, Case { -0.8, false } }) {
        WindowSnapshot read = snapshot(Rect(0, 0, 10, 10));
        read.duration = 0.4;
        read.capturedAt = start.addingSeconds(1 + c.beganAfterLastMove + 0.4);
        EXPECT_EQ(selection.isUsable(read), c.settled) << c.beganAfterLastMove;
    }
}

TEST(ScrollSelectionTest, AReadAcrossAClickOrAsItsJumpEndsIsNotSettled)
{
    // A wheel click goes at 1 s; the offset it moved the content to is believed at 1.3 s, when
    // the content has come to rest. A read that ended before that belief still saw the jump.
    ScrollSelection selection(WindowSnapshotCache::Key { window(1) }, { 10, 10 });
    selection.noteMove(start.addingSeconds(1.3));
    selection.noteClick(start.addingSeconds(1));
    EXPECT_EQ(selection.firstMovedAt, start.addingSeconds(1));
    EXPECT_EQ(selection.lastMovedAt, start.addingSeconds(1.3));
    EXPECT_TRUE(selection.goesByClicks());

    struct Case {
        const char* name;
        double began;
        double ended;
        bool settled;
        bool current; // shows the content as it stands after the last move
    };
    for (const Case& c : {
             Case { "ended before the click", 0.2, 0.9, true, false },
             Case { "began before the click and ended before the belief", 0.8, 1.2, false, false },
             Case { "began at the click", 1.0, 1.2, false, false },
             Case { "ended at the click", 0.6, 1.0, false, false },
             Case { "began while the content came to rest", 1.1, 1.4, false, false },
             Case { "began at rest after the belief", 1.6, 2.0, true, true },
         }) {
        WindowSnapshot read = snapshot(Rect(0, 0, 10, 10));
        read.duration = c.ended - c.began;
        read.capturedAt = start.addingSeconds(c.ended);
        EXPECT_EQ(selection.isSettled(read), c.settled) << c.name;
        EXPECT_EQ(selection.isCurrent(read), c.current) << c.name;
    }
}

// The area a scrolled region's reads are limited to: up from the element at the point, or, where
// the hit test answers nothing, down from the window by its children's frames.
TEST(ScrollAreaElementTest, FindsTheAreaUnderThePointUpFromTheHitOrDownFromTheWindow)
{
    struct Case {
        const char* name;
        Point point;
        bool hitTestAnswers;
        std::optional<QString> found; // the element's name
    };
    const Case cases[] = {
        { "a row of the list, by the hit test", { 100, 210 }, true, QStringLiteral("list") },
        { "a row of the list, down from the window", { 100, 210 }, false, QStringLiteral("list") },
        { "a text view without a pane, by the hit test", { 100, 510 }, true, QStringLiteral("notes") },
        { "a text view without a pane, down from the window", { 100, 510 }, false, QStringLiteral("notes") },
        { "the tool bar, which scrolls nothing", { 100, 20 }, true, std::nullopt },
        { "the tool bar, down from the window", { 100, 20 }, false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPlatform platform;
        platform.accessibility().load(QStringLiteral(R"(
app pid=100 name="Reader" #reader
  AXWindow frame=0,0,800,700 #window
    AXGroup frame=0,0,800,40 #tools
      AXButton title="Open" frame=10,5,200,30 #open
    AXGroup frame=0,40,800,660 #body
      AXScrollArea frame=0,100,800,300 #list
        AXGroup frame=0,100,800,300 #rows
          AXStaticText value="Row 1" frame=20,200,300,20 #row
      AXTextArea value="Notes" frame=0,450,800,200 #notes
)"));
        if (!c.hitTestAnswers) {
            platform.accessibility().setHitTestError(AXError::cannotComplete);
        }
        const AXUIElement window = platform.accessibility().element(QStringLiteral("window"));
        const std::optional<AXUIElement> found
            = AccessibilityTarget::scrollAreaElement(platform.accessibility(), window, c.point).area;
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (c.found) {
            EXPECT_EQ(*found, platform.accessibility().element(*c.found));
        }
    }
}

// A browser's list that scrolls on its own is found as the area, up from its row or down from the
// window; a list holding its rows is part of the page.
TEST(ScrollAreaElementTest, APagesListWhoseRowsReachPastItIsTheArea)
{
    struct Case {
        const char* name;
        Point point;
        bool hitTestAnswers;
        QString found;
    };
    const Case cases[] = {
        { "a row of the scrolled list, by the hit test", { 100, 160 }, true, QStringLiteral("box") },
        { "a row of the scrolled list, down from the window", { 100, 160 }, false, QStringLiteral("box") },
        { "a list holding its rows, by the hit test", { 100, 460 }, true, QStringLiteral("page") },
        { "a list holding its rows, down from the window", { 100, 460 }, false, QStringLiteral("page") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPlatform platform;
        platform.accessibility().load(QStringLiteral(R"(
app pid=100 name="Browser" #browser
  AXWindow frame=0,0,900,760 #window
    AXScrollArea frame=0,60,400,700 #pane
      AXWebArea frame=0,60,400,700 #page
        AXStaticText value="Line 9" frame=20,100,300,16
        AXList frame=20,150,300,100 #box
          AXStaticText value="Row 1" frame=20,150,300,25
          AXStaticText value="Row 8" frame=20,325,300,25
        AXList frame=20,450,300,60 #plain
          AXStaticText value="Item 1" frame=20,450,300,25
          AXStaticText value="Item 2" frame=20,475,300,25
)"));
        if (!c.hitTestAnswers) {
            platform.accessibility().setHitTestError(AXError::cannotComplete);
        }
        const AXUIElement window = platform.accessibility().element(QStringLiteral("window"));
        const std::optional<AXUIElement> found
            = AccessibilityTarget::scrollAreaElement(platform.accessibility(), window, c.point).area;
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, platform.accessibility().element(c.found))
            << platform.accessibility().nameOf(*found).toStdString();
    }
}

// A browser's scroll box whose role goes unanswered for a while: the search must not climb past it
// to the page around it, whose edges the pointer never reaches.
TEST(ScrollAreaElementTest, AReadThatRanOutOfTimeSettlesNoLargerArea)
{
    struct Case {
        const char* name;
        int unanswered; // how many asks of the box's role run out of time before it answers
        std::optional<QString> found;
        bool timedOut;
    };
    const Case cases[] = {
        { "answers at once", 0, QStringLiteral("box"), false },
        { "answers late once", 1, QStringLiteral("box"), false },
        { "never answers", std::numeric_limits<int>::max(), std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPlatform platform;
        platform.accessibility().load(QStringLiteral(R"(
app pid=100 name="Browser" #browser
  AXWindow frame=0,0,900,760 #window
    AXWebArea frame=0,60,300,700 #page
      AXScrollArea frame=20,100,260,400 #box
        AXStaticText value="Row 1" frame=20,110,240,20 #row
)"));
        auto asks = std::make_shared<int>(0);
        platform.accessibility().setAttributeProvider(
            QStringLiteral("box"), QStringLiteral("AXRole"), [asks, c]() -> AXResult<AXValue> {
                if ((*asks)++ < c.unanswered) {
                    return AXResult<AXValue>(AXError::cannotComplete);
                }
                return AXResult<AXValue>(AXValue::fromString(QStringLiteral("AXScrollArea")));
            });
        AXUIElement window = platform.accessibility().element(QStringLiteral("window"));
        window.setMessagingTimeout(0.5);
        const AccessibilityTarget::ScrollAreaSearch search
            = AccessibilityTarget::scrollAreaElement(platform.accessibility(), window, Point { 100, 115 });
        EXPECT_EQ(search.timedOut, c.timedOut);
        ASSERT_EQ(search.area.has_value(), c.found.has_value())
            << (search.area ? platform.accessibility().nameOf(*search.area).toStdString() : std::string());
        if (c.found) {
            EXPECT_EQ(*search.area, platform.accessibility().element(*c.found));
            EXPECT_EQ(search.area->messagingTimeout(), 0.5) << "the area is read with the window's time-out";
        }
    }
}

TEST(ScrollSelectionTest, AReadBegunOnceTheContentWasSeenAtRestIsSettledBeforeTheSettleTime)
{
    // A wheel click goes at 1 s; the content is seen standing still again at 1.15 s, the offset
    // it moved to believed at once. A second click goes at 2 s, and its rest is never seen.
    ScrollSelection selection(WindowSnapshotCache::Key { window(1) }, { 10, 10 });
    selection.noteClick(start.addingSeconds(1));
    selection.noteRest(start.addingSeconds(1.15));
    selection.noteClick(start.addingSeconds(2));

    struct Case {
        const char* name;
        double began;
        double ended;
        bool settled;
    };
    for (const Case& c : {
             Case { "began as the rest was seen", 1.15, 1.25, true },
             Case { "began after the rest", 1.2, 1.4, true },
             Case { "began before the rest", 1.1, 1.4, false },
             Case { "began after the rest, across the next click", 1.9, 2.1, false },
             Case { "began after the next click, whose rest was not seen", 2.1, 2.2, false },
             Case { "began the settle time after the next click", 2.3, 2.4, true },
         }) {
        WindowSnapshot read = snapshot(Rect(0, 0, 10, 10));
        read.duration = c.ended - c.began;
        read.capturedAt = start.addingSeconds(c.ended);
        EXPECT_EQ(selection.isSettled(read), c.settled) << c.name;
    }

    struct AtRest {
        double at;
        bool atRest;
    };
    for (const AtRest& c : { AtRest { 1.1, true }, AtRest { 2.1, false }, AtRest { 2.3, true } }) {
        ScrollSelection fresh(WindowSnapshotCache::Key { window(1) }, { 10, 10 });
        fresh.noteClick(start.addingSeconds(1));
        fresh.noteRest(start.addingSeconds(1.05));
        if (c.at > 2) {
            fresh.noteClick(start.addingSeconds(2));
        }
        EXPECT_EQ(fresh.isAtRest(start.addingSeconds(c.at)), c.atRest) << c.at;
    }
}

} // namespace
} // namespace plim::test
