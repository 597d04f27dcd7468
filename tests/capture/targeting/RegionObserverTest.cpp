#include "capture/targeting/RegionObserver.h"
#include "capture/context/ContextBuilder.h"
#include "capture/parser/TextLineNodes.h"
#include "capture/targeting/AccessibilityTargetFailure.h"
#include "capture/targeting/RegionReadingState.h"
#include "capture/scrolling/WindowSnapshotReader.h"
#include "platform/AXValue.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimTextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace plim {
namespace {

// The simulated screen is 900 pt high: a rectangle at accessibility y runs from screen y
// 900 - (y + height).
const QString desktop = QStringLiteral(R"(
app pid=100 name="Browser" bundle="org.example.browser" #browser
  AXWindow title="Reading" frame=0,0,800,600 AXDocument="file:///tmp/notes.txt" #window
    AXScrollArea frame=0,40,800,560 #scroll
      AXWebArea title="A page" url="https://example.com/a" frame=0,40,800,560 #web
        AXStaticText value="First paragraph" frame=20,100,300,16 #first
        AXStaticText value="Second paragraph" frame=20,300,300,16 #second
app pid=200 name="Desk" bundle="org.example.desk" #desk
)");

Rect screenRect(double x, double y, double width, double height)
{
    return Rect(x, 900 - (y + height), width, height);
}

class RegionObserverTest : public ::testing::Test {
protected:
    RegionObserverTest() { m_platform.accessibility().load(desktop); }

    ContextBuilderObservationSource::RegionObservation observe(
        const Rect& region, std::optional<Rect> focus = std::nullopt)
    {
        return m_observer.observeRegion(focus, region, 0.25f);
    }
    AXUIElement window() { return m_platform.accessibility().element("window"); }
    // A box of a page whose twelve rows, 25 pt high, a browser gives where they would lie unclipped:
    // row 1 at 300 with the box at its top, all of them `scrolled` higher once it has scrolled.
    static constexpr int boxRows = 12;
    static constexpr double rowHeight = 25;
    static QString rowName(int row) { return QStringLiteral("Row %1").arg(row, 2, 10, QLatin1Char('0')); }
    static QString boxRowsGraft(double scrolled)
    {
        QString rows;
        for (int row = 1; row <= boxRows; ++row) {
            rows += QStringLiteral("  AXStaticText value=\"%1\" frame=20,%2,300,25 #r%3\n")
                        .arg(rowName(row))
                        .arg(300 + rowHeight * (row - 1) - scrolled)
                        .arg(row);
        }
        return rows;
    }
    void scrollBoxRows(double scrolled)
    {
        for (int row = 1; row <= boxRows; ++row) {
            m_platform.accessibility().setAttribute(QStringLiteral("r%1").arg(row), QStringLiteral("AXPosition"),
                AXValue::fromPoint(Point { 20, 300 + rowHeight * (row - 1) - scrolled }));
        }
    }
    // Rows 1 and 2 gathered at offset 0 under an anchor at 100,150; the content has scrolled 20 pt
    // since, and came to rest a second ago.
    std::shared_ptr<ScrollSelection> twoRowsScrolledTwenty()
    {
        auto scroll
            = std::make_shared<ScrollSelection>(WindowSnapshotCache::Key { window() }, Point { 100, 150 });
        scroll->blocks.merge({ { QStringLiteral("Row 1"), Rect(20, 150, 300, 16) },
                                 { QStringLiteral("Row 2"), Rect(20, 170, 300, 16) } },
            true, 0);
        scroll->noteMove(m_platform.clock().now().addingSeconds(-1));
        scroll->offset = 20;
        return scroll;
    }
    // Eighty empty groups from `top` down in the web area, then the paragraph `text` at `y`, in an
    // application that answers slowly: a read within the usual deadline stops among the groups.
    void graftSlowGroupsBefore(const QString& text, int top, int y)
    {
        QString groups;
        for (int n = 0; n < 80; ++n) {
            groups += QStringLiteral("AXGroup frame=20,%1,300,4\n").arg(top + n % 20);
        }
        m_platform.accessibility().graft(QStringLiteral("web"), groups);
        m_platform.accessibility().graft(QStringLiteral("web"),
            QStringLiteral("AXStaticText value=\"%1\" frame=20,%2,300,16").arg(text).arg(y));
        m_platform.accessibility().setCallCost(100, 0.01);
    }

    sim::SimPlatform m_platform;
    RegionReadingState m_state { m_platform.scheduler().main() };
    RegionObserver m_observer { { m_platform.accessibility(), m_platform.workspace(), m_platform.screens(),
        m_platform.clock(), m_platform.sleeper(), m_state, nullptr } };
};

TEST_F(RegionObserverTest, ReadsTheWindowAndItsTreeClippedToTheRegion)
{
    const auto [observation, capture] = observe(screenRect(10, 80, 400, 100));
    EXPECT_EQ(observation.appName, QStringLiteral("Browser"));
    EXPECT_EQ(observation.bundleIdentifier, QStringLiteral("org.example.browser"));
    EXPECT_EQ(observation.windowTitle, QStringLiteral("Reading"));
    EXPECT_EQ(observation.windowFrame, Rect(0, 0, 800, 600));
    EXPECT_EQ(observation.documentURL, QUrl(QStringLiteral("file:///tmp/notes.txt")));
    EXPECT_EQ(observation.pageTitle, QStringLiteral("A page"));
    EXPECT_EQ(observation.pageURL, QUrl(QStringLiteral("https://example.com/a")));
    EXPECT_TRUE(observation.isWebContent);
    EXPECT_EQ(observation.visibleFrame, Rect(10, 80, 400, 100));
    EXPECT_FALSE(observation.pointed || observation.regionText);

    ASSERT_TRUE(capture.has_value());
    EXPECT_EQ(capture->clip, Rect(10, 80, 400, 100));
    EXPECT_EQ(capture->windowTitle, QStringLiteral("Reading"));
    EXPECT_EQ(capture->pageURL, observation.pageURL);
    // The snapshot stays for the next read.
    ASSERT_EQ(m_state.snapshotCache.entries().size(), 1u);
    EXPECT_EQ(m_state.snapshotCache.entries().front().first.element, window());

    // A region reaching past the window: only its part inside counts as visible.
    EXPECT_EQ(observe(screenRect(650, 450, 200, 200)).observation.visibleFrame, Rect(650, 450, 150, 150));
}

// Whether `node` or a node below it holds the text `value`.
bool holds(const AXTreeNode& node, const QString& value)
{
    if (node.value == value) {
        return true;
    }
    return std::any_of(
        node.children.begin(), node.children.end(), [&](const AXTreeNode& child) { return holds(child, value); });
}

// A window the application tells slowly, with a long panel read before the page: read whole, it
// runs out of time before it reaches the page. Only the part in the region is read, in time.
TEST_F(RegionObserverTest, AWindowTooSlowToReadWholeIsReadWhereTheRegionLies)
{
    m_platform.accessibility().remove(QStringLiteral("scroll"));
    QString panel = QStringLiteral("AXGroup frame=0,400,800,100 #panel\n");
    for (int row = 0; row < 200; ++row) {
        panel += QStringLiteral("  AXStaticText value=\"Entry %1\" frame=20,%2,300,16\n").arg(row).arg(400 + row % 5 * 18);
    }
    m_platform.accessibility().graft(QStringLiteral("window"), panel);
    m_platform.accessibility().graft(QStringLiteral("window"),
        QStringLiteral("AXScrollArea frame=0,40,800,350\n"
                       "  AXStaticText value=\"First paragraph\" frame=20,100,300,16"));
    m_platform.accessibility().setCallCost(100, 0.01);

    const auto [observation, capture] = observe(screenRect(10, 80, 400, 100));
    ASSERT_TRUE(capture.has_value());
    EXPECT_TRUE(holds(capture->root, QStringLiteral("First paragraph")));
    EXPECT_FALSE(capture->root.containsTruncated());
}

// An application that answers slowly (a busy machine, a window it has not built yet): the read
// within the usual deadline stops before the region's text, and is carried on rather than give
// the user nothing.
TEST_F(RegionObserverTest, AReadCutShortBeforeTheRegionsTextIsCarriedOn)
{
    // Empty groups in the region that the read goes through before the paragraph.
    m_platform.accessibility().remove(QStringLiteral("first"));
    graftSlowGroupsBefore(QStringLiteral("First paragraph"), 90, 100);
    const Date began = m_platform.clock().now();

    const auto [observation, capture] = observe(screenRect(10, 80, 400, 100));
    ASSERT_TRUE(capture.has_value());
    EXPECT_TRUE(holds(capture->root, QStringLiteral("First paragraph")));
    EXPECT_LT(m_platform.clock().now().secondsSince(began),
        RegionObserver::captureDeadline + RegionObserver::lateCaptureDeadline + 0.5);
}

// The same with the region's first paragraph read before the time ran out and its second not.
TEST_F(RegionObserverTest, AReadCutShortWithinTheRegionsTextIsCarriedOn)
{
    graftSlowGroupsBefore(QStringLiteral("Last paragraph"), 120, 150);

    const auto [observation, capture] = observe(screenRect(10, 80, 400, 100));
    const std::optional<ContextItem> item = ContextBuilder::regionItem(observation, capture, m_platform.clock().now());
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->source.selection, QStringLiteral("First paragraph\nLast paragraph"));
}

// The live reading's first read of a window ran out of time before it reached the region, and is
// what the cache holds when the region is plimmed: the region is read afresh.
TEST_F(RegionObserverTest, ACachedSnapshotCutShortIsReadAgain)
{
    WindowSnapshot cut;
    cut.root.role = QStringLiteral("AXWindow");
    cut.root.frame = Rect(0, 0, 800, 600);
    cut.root.truncated = true;
    cut.windowFrame = Rect(0, 0, 800, 600);
    cut.clip = cut.windowFrame;
    cut.capturedAt = m_platform.clock().now();
    m_state.snapshotCache.store(cut, window());

    const auto [observation, capture] = observe(screenRect(10, 80, 400, 100));
    ASSERT_TRUE(capture.has_value());
    EXPECT_TRUE(holds(capture->root, QStringLiteral("First paragraph")));
}

// A text area whose application places none of its lines is read whole, its lines kept: a region
// that meets it takes all of it, as the copy key does, and says so when it framed only part of it.
TEST_F(RegionObserverTest, ATextAreaWithoutPlacedLinesIsTakenWholeWhereTheRegionMeetsIt)
{
    const QString lines = QStringLiteral("Tide at six\nWind from the west\nThree boats in");
    m_platform.accessibility().graft(QStringLiteral("web"), QStringLiteral("AXTextArea frame=20,150,700,100 #area"));
    m_platform.accessibility().setAttribute(QStringLiteral("area"), QStringLiteral("AXValue"), AXValue::fromString(lines));

    struct Case {
        const char* name;
        Rect region;
        std::optional<QString> text;
        bool whole;
    };
    const Case cases[] = {
        { "a band across its middle", screenRect(10, 180, 600, 30), lines, true },
        { "its top edge and the paragraph above", screenRect(10, 90, 400, 70), QStringLiteral("First paragraph\n") + lines, true },
        { "all of it", screenRect(10, 140, 720, 120), lines, false },
        { "only the paragraph above it", screenRect(10, 90, 400, 40), QStringLiteral("First paragraph"), false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto [observation, capture] = observe(each.region);
        const std::optional<ContextItem> item = ContextBuilder::regionItem(observation, capture, m_platform.clock().now());
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->source.selection, each.text);
        EXPECT_EQ(observation.wholeText, each.whole);
    }
}

// An application busy on a loaded machine answers the hit test and every read later than the
// messaging time-out given: it is asked again with more time, and the region's text read.
TEST_F(RegionObserverTest, AnApplicationSlowToAnswerIsAskedAgainWithMoreTime)
{
    m_platform.accessibility().setCallCost(100, 0.3);
    const auto [observation, capture] = observe(screenRect(10, 80, 400, 100));
    EXPECT_EQ(observation.windowTitle, QStringLiteral("Reading"));
    ASSERT_TRUE(capture.has_value());
    EXPECT_TRUE(holds(capture->root, QStringLiteral("First paragraph")));
}

// An application asked about a text for the first time on a busy machine answers where its lines
// lie only after the call's time-out: the read is carried on, with more time for each answer, and
// gives the lines the region covers, not the whole text nor nothing.
TEST_F(RegionObserverTest, LinesWhosePlacesAnswerLateAreWaitedFor)
{
    const QString lines
        = QStringLiteral("Tide at six\nWind from the west\nThree boats in\nNets mended\nFog by noon");
    m_platform.accessibility().graft(QStringLiteral("web"), QStringLiteral("AXTextArea frame=20,150,700,100 #area"));
    m_platform.accessibility().setAttribute(QStringLiteral("area"), QStringLiteral("AXValue"), AXValue::fromString(lines));
    const sim::SimTextLayout layout(lines, Point { 20, 150 }, sim::SimTextStyle {});
    int late = 1;
    m_platform.accessibility().setParameterizedHandler(QStringLiteral("area"), QStringLiteral("AXBoundsForRange"),
        [&](const AXValue& parameter) -> AXResult<AXValue> {
            if (late > 0) {
                --late;
                return AXError::cannotComplete;
            }
            const std::optional<Rect> bounds = layout.boundsForRange(*parameter.asRange());
            return bounds ? AXResult<AXValue>(AXValue::fromRect(*bounds)) : AXResult<AXValue>(AXError::failure);
        });
    const TextLineNodes lineNodes(m_platform.accessibility());
    RegionObserver observer { { m_platform.accessibility(), m_platform.workspace(), m_platform.screens(),
        m_platform.clock(), m_platform.sleeper(), m_state, &lineNodes } };

    // A band over the second line only.
    const auto [observation, capture] = observer.observeRegion(std::nullopt, screenRect(10, 160, 600, 28), 0.25f);
    const std::optional<ContextItem> item = ContextBuilder::regionItem(observation, capture, m_platform.clock().now());
    ASSERT_TRUE(item.has_value()) << "nothing readable in the region";
    EXPECT_EQ(item->source.selection, QStringLiteral("Wind from the west"));
    EXPECT_FALSE(observation.wholeText);
}

// A machine loaded far past its cores (a build beside it): the application answers some calls of
// a read after their time-out, at the first read and again at the longer one, and the read goes on
// without what they would have given, though nothing in the tree says so. However late the copy
// key came, the region is read again until every answer is in, and gives its text; so is a read
// the live reading left in the cache that missed answers.
TEST_F(RegionObserverTest, AReadMissingAnswersIsMadeAgainUntilTheRegionsTextIsIn)
{
    struct Case {
        const char* name;
        // The element whose reads go unanswered, and how many of them.
        const char* late;
        int lateReads;
        // The live reading's read, this many seconds before the copy key, is in the cache.
        std::optional<double> cachedAgo;
    };
    const Case cases[] = {
        { "the page's answers, once", "web", 1, std::nullopt },
        { "the page's answers, at the longer read too", "web", 2, std::nullopt },
        { "the page's answers, in the live reading's read of half a second ago", "web", 1, 0.5 },
        { "the page's answers, in a live reading's read of three seconds ago and once more", "web", 2, 3.0 },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        sim::SimPlatform platform;
        platform.accessibility().load(desktop);
        RegionReadingState state { platform.scheduler().main() };
        RegionObserver observer { { platform.accessibility(), platform.workspace(), platform.screens(),
            platform.clock(), platform.sleeper(), state, nullptr } };
        int late = each.lateReads;
        platform.accessibility().setBatchHook(QString::fromLatin1(each.late), [&late](std::vector<AXValue>& answers) {
            if (late > 0) {
                --late;
                std::fill(answers.begin(), answers.end(), AXValue::fromError(AXError::cannotComplete));
            }
        });
        if (each.cachedAgo) {
            AXUIElement window = platform.accessibility().element(QStringLiteral("window"));
            window.setMessagingTimeout(0.25);
            const std::optional<WindowSnapshot> live = AccessibilityTarget::snapshotWindow(platform.accessibility(),
                platform.clock(), nullptr, window, std::nullopt, std::nullopt, false, 1.5);
            ASSERT_TRUE(live);
            ASSERT_TRUE(live->unanswered);
            state.snapshotCache.store(*live, window);
            platform.clock().advance(*each.cachedAgo);
        }

        const auto [observation, capture] = observer.observeRegion(std::nullopt, screenRect(10, 80, 400, 100), 0.25f);
        const std::optional<ContextItem> item
            = ContextBuilder::regionItem(observation, capture, platform.clock().now());
        EXPECT_EQ(late, 0);
        if (!item) {
            ADD_FAILURE() << "nothing readable in the region";
            continue;
        }
        EXPECT_EQ(item->source.selection, QStringLiteral("First paragraph"));
    }
}

TEST_F(RegionObserverTest, OutsideEveryWindowGivesTheFrontmostApplicationOnly)
{
    m_platform.workspace().setFrontmost(200);
    const auto [observation, capture] = observe(screenRect(1000, 700, 50, 50));
    EXPECT_EQ(observation.appName, QStringLiteral("Desk"));
    EXPECT_EQ(observation.bundleIdentifier, QStringLiteral("org.example.desk"));
    EXPECT_FALSE(observation.windowTitle || observation.windowFrame || observation.visibleFrame);
    EXPECT_FALSE(capture.has_value());
}

TEST_F(RegionObserverTest, RefusesWithoutTrust)
{
    m_platform.accessibility().setTrusted(false);
    EXPECT_THROW(observe(screenRect(10, 80, 400, 100)), AccessibilityTarget::Failure);
}

TEST_F(RegionObserverTest, AScrolledRegionWaitsToSettleAndGathersTheScrolledText)
{
    auto scroll
        = std::make_shared<ScrollSelection>(WindowSnapshotCache::Key { window() }, Point { 100, 100 });
    scroll->offset = 100;
    const Date now = m_platform.clock().now();
    scroll->noteMove(now.addingSeconds(-0.4));
    scroll->noteMove(now.addingSeconds(-0.1));
    // What the live reading gathered before: a paragraph that has scrolled out above by now.
    scroll->blocks.merge({ { QStringLiteral("Earlier paragraph"), Rect(20, 150, 300, 16) } }, true, 0);
    m_state.currentScroll = scroll;

    const double before = m_platform.clock().uptime();
    const auto [observation, capture] = observe(screenRect(0, 40, 800, 400));
    EXPECT_NEAR(m_platform.clock().uptime() - before, 0.2, 1e-6) << "waited until 0.3 s after the last move";
    ASSERT_TRUE(capture.has_value());
    // The read (taken at offset 100) is merged with the gathered blocks and clipped to the region.
    EXPECT_EQ(
        observation.regionText, QStringLiteral("Earlier paragraph\n\nFirst paragraph\n\nSecond paragraph"));
    ASSERT_EQ(m_state.snapshotCache.entries().size(), 1u);
    const WindowSnapshot& stored = m_state.snapshotCache.entries().front().second;
    EXPECT_TRUE(stored.wide);
    EXPECT_EQ(stored.offsetAtRead, 100);
}

// The last wheel clicks moved the content 40 pt further than the offset believed when the region
// is plimmed: the region still begins where it was anchored but ends where the pointer is over the
// content as the read finds it, so the paragraph that scrolled in last is in.
TEST_F(RegionObserverTest, AScrolledRegionEndsWhereThePointerIsOverTheContentAsRead)
{
    m_platform.accessibility().remove(QStringLiteral("first"));
    m_platform.accessibility().remove(QStringLiteral("second"));
    auto scroll
        = std::make_shared<ScrollSelection>(WindowSnapshotCache::Key { window() }, Point { 100, 100 });
    // Gathered at offset 0.
    scroll->blocks.merge({ { QStringLiteral("Alpha paragraph"), Rect(20, 100, 300, 16) },
                             { QStringLiteral("Beta paragraph"), Rect(20, 160, 300, 16) },
                             { QStringLiteral("Gamma paragraph"), Rect(20, 300, 300, 16) },
                             { QStringLiteral("Delta paragraph"), Rect(20, 400, 300, 16) } },
        true, 0);
    scroll->noteMove(m_platform.clock().now().addingSeconds(-1));
    scroll->offset = 100;
    m_state.currentScroll = scroll;
    // The content stands at 140: the second paragraph has scrolled out above the area.
    m_platform.accessibility().graft(QStringLiteral("web"),
        QStringLiteral("AXStaticText value=\"Gamma paragraph\" frame=20,160,300,16\n"
                       "AXStaticText value=\"Delta paragraph\" frame=20,260,300,16\n"
                       "AXStaticText value=\"Epsilon paragraph\" frame=20,360,300,16"));

    // Anchored at content 150 (50 at the believed offset), the pointer at 390.
    const auto [observation, capture] = observe(screenRect(0, 50, 800, 340));
    EXPECT_EQ(observation.regionText,
        QStringLiteral("Beta paragraph\n\nGamma paragraph\n\nDelta paragraph\n\nEpsilon paragraph"));
}

// The region scrolled a box inside the page, which the reads while scrolling read alone. Below the
// box, inside the region, the page goes on: its text is no part of what scrolled.
TEST_F(RegionObserverTest, AScrolledRegionInABoxTakesOnlyTheBoxsText)
{
    m_platform.accessibility().graft(QStringLiteral("web"),
        QStringLiteral("AXGroup frame=20,140,300,60 #box\n"
                       "  AXStaticText value=\"Row 2\" frame=20,150,300,16\n"
                       "  AXStaticText value=\"Row 3\" frame=20,170,300,16"));
    auto scroll = twoRowsScrolledTwenty();
    scroll->area = m_platform.accessibility().element("box");
    m_state.currentScroll = scroll;

    const auto [observation, capture] = observe(screenRect(0, 140, 800, 200));
    // The box's rows read as one paragraph, the row gathered before apart from them.
    EXPECT_EQ(observation.regionText, QStringLiteral("Row 1\n\nRow 2\nRow 3"));
}

// The last wheel click went 0.4 s ago and the autoscroller has not seen the content come to rest
// since: the read for the plim catches the last row on its way, 80 pt further up than the rows
// read before it. That row is not placed a second time.
TEST_F(RegionObserverTest, ARowCaughtMovingAfterAClickNotYetAtRestComesOutOnce)
{
    m_platform.accessibility().graft(QStringLiteral("web"),
        QStringLiteral("AXGroup frame=20,60,300,240 #box\n"
                       "  AXStaticText value=\"Row 1\" frame=20,130,300,16\n"
                       "  AXStaticText value=\"Row 2\" frame=20,160,300,16\n"
                       "  AXStaticText value=\"Row 3\" frame=20,110,300,16"));
    auto scroll
        = std::make_shared<ScrollSelection>(WindowSnapshotCache::Key { window() }, Point { 100, 150 });
    scroll->area = m_platform.accessibility().element("box");
    scroll->blocks.merge({ { QStringLiteral("Row 1"), Rect(20, 150, 300, 16) },
                             { QStringLiteral("Row 2"), Rect(20, 180, 300, 16) },
                             { QStringLiteral("Row 3"), Rect(20, 210, 300, 16) } },
        true, 0);
    scroll->noteClick(m_platform.clock().now().addingSeconds(-1));
    scroll->noteRest(m_platform.clock().now().addingSeconds(-0.7));
    scroll->offset = 20;
    scroll->noteClick(m_platform.clock().now().addingSeconds(-0.4));
    m_state.currentScroll = scroll;

    const auto [observation, capture] = observe(screenRect(0, 120, 800, 200));
    ASSERT_TRUE(observation.regionText.has_value());
    EXPECT_EQ(observation.regionText->count(QStringLiteral("Row 3")), 1) << observation.regionText->toStdString();
}

// A page's list that scrolls on its own, which a browser names a list, not a scroll area, below
// lines of the page that stand still. The region was anchored on the list's first row and held
// below it; the copy key goes while the list is still scrolling, two rows down. The region, which
// now reaches up over the lines above the list, takes the list's rows from the first to the last
// it shows, each once, in order, and nothing of the page around it nor rows not shown yet.
TEST_F(RegionObserverTest, ARegionScrollingAListBoxOfAPageTakesOnlyTheRowsItShowed)
{
    Accessibility& ax = m_platform.accessibility();
    m_platform.accessibility().remove(QStringLiteral("first"));
    m_platform.accessibility().remove(QStringLiteral("second"));
    m_platform.accessibility().graft(QStringLiteral("web"),
        QStringLiteral("AXStaticText value=\"Line 8\" frame=20,220,300,16\n"
                       "AXStaticText value=\"Line 9\" frame=20,250,300,16\n"
                       "AXList frame=20,300,300,100 #box\n")
            + boxRowsGraft(0));
    const Point anchor { 100, 310 };
    auto scroll = std::make_shared<ScrollSelection>(WindowSnapshotCache::Key { window() }, anchor);
    // As the live reading gathers: the window read before anything moved, then the area under the
    // anchor, found once and read alone, one row down.
    std::optional<WindowSnapshot> start = AccessibilityTarget::snapshotWindow(
        ax, m_platform.clock(), nullptr, window(), std::nullopt, std::nullopt, true, 1.0);
    ASSERT_TRUE(start);
    scroll->blocks.merge(start->scrollAreaEntries(anchor), true, 0);
    scroll->area = AccessibilityTarget::scrollAreaElement(ax, window(), anchor).area;
    ASSERT_TRUE(scroll->area);
    EXPECT_EQ(*scroll->area, m_platform.accessibility().element(QStringLiteral("box")));
    scrollBoxRows(rowHeight);
    std::optional<WindowSnapshot> moved = AccessibilityTarget::snapshotArea(
        ax, m_platform.clock(), nullptr, *scroll->area, Rect(0, 0, 800, 600), 1.0);
    ASSERT_TRUE(moved);
    scroll->blocks.merge(moved->scrollAreaEntries(anchor), true, rowHeight);
    scrollBoxRows(2 * rowHeight);
    scroll->offset = 2 * rowHeight;
    scroll->noteMove(m_platform.clock().now().addingSeconds(-1));
    m_state.currentScroll = scroll;

    // From the anchor, carried up with the rows, down to 30 pt below the list.
    const double top = anchor.y - scroll->offset;
    const auto [observation, capture] = observe(screenRect(0, top, 800, 430 - top));
    ASSERT_TRUE(observation.regionText.has_value());
    EXPECT_EQ(observation.regionText->split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList({ rowName(1), rowName(2), rowName(3), rowName(4), rowName(5), rowName(6) }))
        << observation.regionText->toStdString();
}

// The region anchored on a row low in a box and dragged above it, so the box scrolls back up: the
// rows that went out below the box were shown before and stay in, up to the anchor's; those above
// the box's top, which a browser gives though the box has not shown them yet, do not come in.
TEST_F(RegionObserverTest, ARegionScrollingABoxUpKeepsWhatScrolledOutBelowButNotWhatIsStillHidden)
{
    Accessibility& ax = m_platform.accessibility();
    m_platform.accessibility().remove(QStringLiteral("first"));
    m_platform.accessibility().remove(QStringLiteral("second"));
    // Scrolled down by six rows at first: rows 7 to 10 show.
    constexpr double scrolledAtFirst = 6 * rowHeight;
    m_platform.accessibility().graft(QStringLiteral("web"),
        QStringLiteral("AXScrollArea frame=20,300,300,100 #box\n") + boxRowsGraft(scrolledAtFirst));
    // On row 10.
    const Point anchor { 100, 390 };
    auto scroll = std::make_shared<ScrollSelection>(WindowSnapshotCache::Key { window() }, anchor);
    std::optional<WindowSnapshot> start = AccessibilityTarget::snapshotWindow(
        ax, m_platform.clock(), nullptr, window(), std::nullopt, std::nullopt, true, 1.0);
    ASSERT_TRUE(start);
    scroll->blocks.merge(start->scrollAreaEntries(anchor), true, 0);
    scroll->area = m_platform.accessibility().element(QStringLiteral("box"));
    // Two rows back up: rows 5 to 8 show, 9 and 10 went out below.
    scrollBoxRows(scrolledAtFirst - 2 * rowHeight);
    scroll->offset = -2 * rowHeight;
    scroll->noteMove(m_platform.clock().now().addingSeconds(-1));
    m_state.currentScroll = scroll;

    // From 30 pt above the box down to the anchor, carried down with the rows.
    const double bottom = anchor.y - scroll->offset;
    const auto [observation, capture] = observe(screenRect(0, 270, 800, bottom - 270));
    ASSERT_TRUE(observation.regionText.has_value());
    EXPECT_EQ(observation.regionText->split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList({ rowName(5), rowName(6), rowName(7), rowName(8), rowName(9), rowName(10) }))
        << observation.regionText->toStdString();
}

// The copy key came before the reads while scrolling had found the box's area, and the browser,
// busy, answers what the box is only when asked again: a read of the whole window would take the
// page around it, the lines below it among its rows. The area is looked for with more time and
// read alone.
TEST_F(RegionObserverTest, AScrolledBoxNotFoundYetIsLookedForRatherThanReadWithThePage)
{
    m_platform.accessibility().remove(QStringLiteral("first"));
    m_platform.accessibility().remove(QStringLiteral("second"));
    m_platform.accessibility().graft(QStringLiteral("web"),
        QStringLiteral("AXScrollArea frame=20,140,300,60 #box\n"
                       "  AXStaticText value=\"Row 2\" frame=20,150,300,16\n"
                       "  AXStaticText value=\"Row 3\" frame=20,170,300,16\n"
                       "AXStaticText value=\"Line below\" frame=20,230,300,16"));
    auto asks = std::make_shared<int>(0);
    m_platform.accessibility().setAttributeProvider(
        QStringLiteral("box"), QStringLiteral("AXRole"), [asks]() -> AXResult<AXValue> {
            if ((*asks)++ == 0) {
                return AXResult<AXValue>(AXError::cannotComplete);
            }
            return AXResult<AXValue>(AXValue::fromString(QStringLiteral("AXScrollArea")));
        });
    m_state.currentScroll = twoRowsScrolledTwenty();

    const auto [observation, capture] = observe(screenRect(0, 130, 800, 140));
    ASSERT_TRUE(observation.regionText.has_value());
    EXPECT_EQ(observation.regionText->split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList({ QStringLiteral("Row 1"), QStringLiteral("Row 2"), QStringLiteral("Row 3") }))
        << observation.regionText->toStdString();
}

TEST_F(RegionObserverTest, AnotherWindowsScrollOnlyKeepsTheProbeInsideThatWindow)
{
    // A selection scrolled in a window at the right; the region's middle lies outside it, so the
    // probe point is moved to 8 pt inside its left edge, onto the desk's window.
    m_platform.accessibility().graft(
        QStringLiteral("desk"), QStringLiteral("AXWindow title=\"Side\" frame=900,0,300,300 #side"));
    auto scroll = std::make_shared<ScrollSelection>(
        WindowSnapshotCache::Key { m_platform.accessibility().element("side") }, Point { 950, 50 });
    scroll->offset = 40;
    m_state.currentScroll = scroll;
    const auto [observation, capture] = observe(screenRect(0, 0, 400, 200));
    EXPECT_EQ(observation.appName, QStringLiteral("Desk"));
    EXPECT_EQ(observation.windowTitle, QStringLiteral("Side"));
    EXPECT_FALSE(observation.regionText.has_value()) << "read as if nothing had scrolled";
    EXPECT_EQ(m_platform.sleeper().count(), 0);
}

TEST_F(RegionObserverTest, ASettledReadTakenBeforeTheLastMoveIsReadAgain)
{
    // The live reading read the window at rest at offset 60; then the last wheel click scrolled a
    // new paragraph into view, and the region is plimmed at once after its belief.
    auto scroll
        = std::make_shared<ScrollSelection>(WindowSnapshotCache::Key { window() }, Point { 100, 100 });
    const Date start = m_platform.clock().now();
    scroll->noteMove(start.addingSeconds(-1));
    scroll->offset = 60;
    std::optional<WindowSnapshot> earlier = AccessibilityTarget::snapshotWindow(m_platform.accessibility(),
        m_platform.clock(), nullptr, window(), std::nullopt, std::nullopt, true, 1.0);
    ASSERT_TRUE(earlier);
    earlier->offsetAtRead = 60;
    m_state.snapshotCache.store(*earlier, window());
    scroll->blocks.merge(earlier->scrollAreaEntries(scroll->anchor), true, 60);
    scroll->noteClick(start.addingSeconds(0.1));
    m_platform.clock().advance(0.4);
    scroll->offset = 100;
    scroll->noteMove(m_platform.clock().now());
    m_state.currentScroll = scroll;
    ASSERT_TRUE(scroll->isSettled(*earlier)) << "a read at rest, though taken before the last move";
    m_platform.accessibility().setAttribute(
        QStringLiteral("first"), QStringLiteral("AXPosition"), AXValue::fromPoint(Point { 20, 60 }));
    m_platform.accessibility().setAttribute(
        QStringLiteral("second"), QStringLiteral("AXPosition"), AXValue::fromPoint(Point { 20, 260 }));
    m_platform.accessibility().graft(QStringLiteral("web"),
        QStringLiteral("AXStaticText value=\"Newly shown\" frame=20,500,300,16"));

    const auto [observation, capture] = observe(screenRect(0, 40, 800, 560));
    ASSERT_TRUE(capture.has_value());
    EXPECT_EQ(observation.regionText, QStringLiteral("First paragraph\n\nSecond paragraph\n\nNewly shown"));
}

} // namespace
} // namespace plim
