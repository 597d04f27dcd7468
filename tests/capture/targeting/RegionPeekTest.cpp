#include "capture/targeting/RegionPeek.h"
#include "capture/targeting/RegionReadingState.h"
#include "capture/scrolling/ScrollSelection.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <memory>

namespace plim {
namespace {

// The simulated screen is 900 pt high: accessibility y becomes screen y 900 - (y + height).
const QString desktop = QStringLiteral(R"(
app pid=100 name="Browser" #browser
  AXWindow title="Reading" frame=0,0,800,600 #window
    AXScrollArea frame=0,40,800,560 #scroll
      AXStaticText value="First paragraph" frame=20,100,300,16 #first
      AXStaticText value="Second paragraph" frame=20,300,300,16 #second
      AXStaticText value="Far below" frame=20,900,300,16 #below
)");

Rect screenRect(double x, double y, double width, double height)
{
    return Rect(x, 900 - (y + height), width, height);
}

class RegionPeekTest : public ::testing::Test {
protected:
    RegionPeekTest() { m_platform.accessibility().load(desktop); }

    std::unique_ptr<RegionPeek> makePeek(Point anchorInAccessibilitySpace)
    {
        return std::make_unique<RegionPeek>(
            RegionPeek::Facilities { m_platform.accessibility(), m_platform.workspace(), m_platform.screens(),
                m_platform.clock(), m_platform.scheduler(), m_state, nullptr, &m_platform.log() },
            Point { anchorInAccessibilitySpace.x, 900 - anchorInAccessibilitySpace.y },
            [this](const std::vector<Rect>& frames) { m_published.push_back(frames); });
    }
    void settle() { m_platform.scheduler().runUntilIdle(); }

    // A peek anchored on the first paragraph whose registrations (the offset a read was taken at,
    // the shift its merge found) go to `m_registrations`.
    std::unique_ptr<RegionPeek> makeRegisteredPeek()
    {
        auto peek = makePeek({ 100, 120 });
        peek->setOnRegistration([this](double offsetAtRead, double shift, std::optional<SeenSpan> seen, bool) {
            m_registrations.emplace_back(offsetAtRead, shift);
            m_seenSpans.push_back(seen);
        });
        return peek;
    }

    // The content has scrolled 10 pt and a wide read of it is registered.
    void registerAReadAtTen(RegionPeek& peek)
    {
        peek.setOffset(10);
        peek.update(screenRect(0, 50, 400, 500));
        settle();
        ASSERT_EQ(m_registrations.size(), 1u);
    }

    // From now on a read of the window runs out of time before it gets into the scrolling area:
    // it holds only a heading that stands still above it.
    void cutReadsShortOfTheArea()
    {
        m_platform.accessibility().remove(QStringLiteral("scroll"));
        m_platform.accessibility().graft(
            QStringLiteral("window"), QStringLiteral("AXStaticText value=\"Heading\" frame=20,10,300,16"));
    }

    // Once the last read is old enough, the content moves on to offset 50 and the region grows.
    void moveOnToFifty(RegionPeek& peek)
    {
        m_platform.scheduler().advance(RegionPeek::scrollingSnapshotAge + 0.1);
        peek.setOffset(50);
        peek.update(screenRect(0, 50, 400, 520));
    }

    // The content has moved `by` pt towards its end: the two paragraphs stand that much higher.
    void moveParagraphsUp(double by)
    {
        for (const auto& [name, y] : { std::pair { "first", 100 }, std::pair { "second", 300 } }) {
            m_platform.accessibility().setAttribute(QString::fromLatin1(name), QStringLiteral("AXPosition"),
                AXValue::fromPoint(Point { 20, y - by }));
        }
    }

    // The tops of the blocks gathered into the scroll selection, by their text.
    std::map<QString, std::vector<double>> gatheredTops() const
    {
        std::map<QString, std::vector<double>> tops;
        for (const ScrolledBlock& block : m_state.currentScroll->blocks.blocks) {
            tops[block.text].push_back(block.frame.minY());
        }
        return tops;
    }

    sim::SimPlatform m_platform;
    RegionReadingState m_state { m_platform.scheduler().main() };
    std::vector<std::vector<Rect>> m_published;
    std::vector<std::pair<double, double>> m_registrations;
    std::vector<std::optional<SeenSpan>> m_seenSpans;
};

TEST_F(RegionPeekTest, PublishesTheBlocksInsideTheRectangle)
{
    const auto peek = makePeek({ 100, 120 });
    peek->update(screenRect(0, 50, 400, 100));
    settle();
    ASSERT_EQ(m_published.size(), 1u);
    EXPECT_EQ(m_published.back(), std::vector<Rect>({ screenRect(20, 100, 300, 16) }));
    EXPECT_EQ(m_state.snapshotCache.entries().size(), 1u) << "the snapshot is shared";

    // The same rectangle at the same offset reads nothing again; a new one does.
    peek->update(screenRect(0, 50, 400, 100));
    settle();
    EXPECT_EQ(m_published.size(), 1u);
    peek->update(screenRect(0, 50, 400, 300));
    settle();
    ASSERT_EQ(m_published.size(), 2u);
    EXPECT_EQ(m_published.back(),
        std::vector<Rect>({ screenRect(20, 100, 300, 16), screenRect(20, 300, 300, 16) }));
}

TEST_F(RegionPeekTest, LooksForTheWindowAgainAtMostEveryFifthOfASecond)
{
    const auto peek = makePeek({ 1000, 100 }); // nothing there yet
    m_platform.accessibility().graft(QStringLiteral("browser"),
        QStringLiteral("AXWindow title=\"Late\" frame=900,0,300,300 #late\n  AXStaticText value=\"Late "
                       "text\" frame=920,90,200,16"));
    m_platform.clock().advance(0.1);
    peek->update(screenRect(900, 50, 300, 100));
    settle();
    EXPECT_TRUE(m_published.empty()) << "looked again too soon";

    m_platform.clock().advance(0.15);
    peek->update(screenRect(900, 50, 300, 120));
    settle();
    ASSERT_EQ(m_published.size(), 1u);
    EXPECT_EQ(m_published.back(), std::vector<Rect>({ screenRect(920, 90, 200, 16) }));
}

// The window under the anchor is not found while the region is dragged (the desktop is busy);
// the pointer then rests where the drag ended, and nothing moves it again.
TEST_F(RegionPeekTest, LooksForTheWindowAgainWhileThePointerRests)
{
    const auto peek = makePeek({ 1000, 100 }); // nothing there yet
    peek->update(screenRect(900, 50, 300, 100));
    settle();
    ASSERT_TRUE(m_published.empty());
    m_platform.accessibility().graft(QStringLiteral("browser"),
        QStringLiteral("AXWindow title=\"Late\" frame=900,0,300,300 #late\n  AXStaticText value=\"Late "
                       "text\" frame=920,90,200,16"));
    m_platform.scheduler().advance(RegionPeek::windowLookupInterval + 0.5);
    ASSERT_FALSE(m_published.empty()) << "the window was looked for only at pointer moves";
    EXPECT_EQ(m_published.back(), std::vector<Rect>({ screenRect(920, 90, 200, 16) }));
}

TEST_F(RegionPeekTest, OffsetsMoveThePublishedFramesUntilBlocksAreGathered)
{
    const auto peek = makePeek({ 100, 120 });
    peek->update(screenRect(0, 50, 400, 100));
    settle();
    ASSERT_EQ(m_published.size(), 1u);

    peek->setOffset(0);
    EXPECT_EQ(m_published.size(), 1u) << "the same offset does nothing";
    peek->setOffset(30);
    ASSERT_EQ(m_published.size(), 2u);
    EXPECT_EQ(m_published.back(), std::vector<Rect>({ screenRect(20, 70, 300, 16) }));
    ASSERT_NE(m_state.currentScroll, nullptr) << "the first move makes the scroll selection";
    EXPECT_EQ(m_state.currentScroll->offset, 30);
    EXPECT_EQ(m_state.currentScroll->firstMovedAt, m_platform.clock().now());
}

TEST_F(RegionPeekTest, AMoveBeforeTheWindowIsKnownMakesNoSelection)
{
    const auto peek = makePeek({ 1000, 100 });
    peek->setOffset(25);
    EXPECT_EQ(m_state.currentScroll, nullptr);
    EXPECT_TRUE(m_published.empty()) << "nothing was published to move";
}

TEST_F(RegionPeekTest, WhileScrollingGathersReadsAndReportsRegistrationsAndExtent)
{
    std::vector<std::pair<std::optional<double>, std::optional<double>>> extents;
    const auto peek = makeRegisteredPeek();
    peek->setOnContentExtent([&](auto top, auto bottom) { extents.emplace_back(top, bottom); });
    EXPECT_TRUE(extents.empty()) << "no extent known yet";

    peek->setOffset(10);
    peek->update(screenRect(0, 50, 400, 500));
    settle();
    // A wide read at offset 10: registered with the hint, as nothing was gathered before.
    ASSERT_EQ(m_registrations.size(), 1u);
    EXPECT_EQ(m_registrations.front(), std::make_pair(10.0, 10.0));
    // The text below the window reaches 316 pt past its bottom.
    ASSERT_EQ(extents.size(), 1u);
    EXPECT_EQ(extents.front(), std::make_pair(std::optional<double>(), std::optional<double>(926)));
    ASSERT_FALSE(m_published.empty());
    EXPECT_EQ(m_published.back(),
        std::vector<Rect>({ screenRect(20, 100, 300, 16), screenRect(20, 300, 300, 16) }));

    // A handler set later hears the known extent at once.
    std::optional<double> lateBottom;
    peek->setOnContentExtent([&](auto, auto bottom) { lateBottom = bottom; });
    EXPECT_EQ(lateBottom, 926);
}

TEST_F(RegionPeekTest, WhileScrollingReadsOnlyTheScrollAreaUnderTheAnchor)
{
    m_platform.accessibility().graft(
        QStringLiteral("window"), QStringLiteral("AXStaticText value=\"Heading\" frame=20,10,300,16"));
    const auto holdsHeading = [](const WindowSnapshot& snapshot) {
        for (const AXTreeNode& node : snapshot.root.allNodes()) {
            if (node.value == QLatin1String("Heading")) {
                return true;
            }
        }
        return false;
    };
    const auto peek = makeRegisteredPeek();
    peek->update(screenRect(0, 50, 400, 500));
    settle();
    ASSERT_FALSE(m_state.snapshotCache.entries().empty());
    EXPECT_TRUE(holdsHeading(m_state.snapshotCache.entries().back().second)) << "the window was not read whole";

    m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);
    peek->setOffset(10);
    peek->update(screenRect(0, 50, 400, 500));
    settle();
    ASSERT_FALSE(m_registrations.empty());
    EXPECT_EQ(m_registrations.back().first, 10) << "no read at the new place was registered";
    const WindowSnapshot& scrolled = m_state.snapshotCache.entries().back().second;
    EXPECT_TRUE(scrolled.areaOnly);
    EXPECT_EQ(scrolled.root.role, QStringLiteral("AXScrollArea"));
    EXPECT_FALSE(holdsHeading(scrolled)) << "what stands still around the area was read again";
    EXPECT_EQ(scrolled.windowFrame, Rect(0, 0, 800, 600));
    ASSERT_NE(m_state.currentScroll, nullptr);
    EXPECT_EQ(m_state.currentScroll->area, m_platform.accessibility().element("scroll"))
        << "the read for the region's text would not know to read the area alone";
}

// The scroll area's role goes unanswered while the content first scrolls: the search for the
// area finds nothing then, and is made again once the window answers, not settled for good.
TEST_F(RegionPeekTest, AnAreaSearchThatRanOutOfTimeIsMadeAgainByTheNextRead)
{
    const auto peek = makeRegisteredPeek();
    peek->update(screenRect(0, 50, 400, 500));
    settle();
    auto busy = std::make_shared<bool>(true);
    m_platform.accessibility().setAttributeProvider(
        QStringLiteral("scroll"), QStringLiteral("AXRole"), [busy]() -> AXResult<AXValue> {
            if (*busy) {
                return AXResult<AXValue>(AXError::cannotComplete);
            }
            return AXResult<AXValue>(AXValue::fromString(QStringLiteral("AXScrollArea")));
        });

    m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);
    peek->setOffset(10);
    peek->update(screenRect(0, 50, 400, 500));
    settle();
    ASSERT_FALSE(m_state.snapshotCache.entries().empty());
    EXPECT_FALSE(m_state.snapshotCache.entries().back().second.areaOnly) << "no area is known yet";

    *busy = false;
    m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);
    peek->setOffset(20);
    peek->update(screenRect(0, 50, 400, 500));
    settle();
    const WindowSnapshot& scrolled = m_state.snapshotCache.entries().back().second;
    EXPECT_TRUE(scrolled.areaOnly) << "the search was not made again";
    EXPECT_EQ(scrolled.root.role, QStringLiteral("AXScrollArea"));
}

TEST_F(RegionPeekTest, ReadsAgainOnceTheOffsetHasStoodStill)
{
    const auto peek = makeRegisteredPeek();
    ASSERT_NO_FATAL_FAILURE(registerAReadAtTen(*peek));

    // The content moves on, then stands still, and nothing else asks for a read.
    m_platform.scheduler().advance(0.2);
    peek->setOffset(20);
    m_platform.scheduler().advance(RegionPeek::restReadDelay - 0.05);
    settle();
    EXPECT_EQ(m_registrations.size(), 1u) << "read before the offset stood still for the settle time";
    m_platform.scheduler().advance(0.06);
    settle();
    ASSERT_EQ(m_registrations.size(), 2u);
    EXPECT_EQ(m_registrations.back().first, 20);
    // The read holds the two paragraphs the area shows, placed in the content with its shift; the
    // text far below lies past a gap and says nothing of what lies between.
    const double shift = m_registrations.back().second;
    ASSERT_EQ(m_seenSpans.size(), 2u);
    EXPECT_EQ(m_seenSpans.back(), (SeenSpan { 100 + shift, 316 + shift }));
    ASSERT_NE(m_state.currentScroll, nullptr);
    EXPECT_TRUE(m_state.currentScroll->blocks.lastRead);

    m_platform.scheduler().advance(2);
    settle();
    EXPECT_EQ(m_registrations.size(), 2u) << "one read at rest, not a loop";
}

TEST_F(RegionPeekTest, ThePlaceTheContentStartedFromIsGatheredThoughANewerReadCameFirst)
{
    const auto peek = makePeek({ 100, 120 });
    peek->update(screenRect(0, 50, 400, 300));
    settle();
    ASSERT_FALSE(m_published.empty());

    // The content scrolls by 60 pt as the region grows; like a text view, the window then holds
    // only what shows, and the first paragraph is gone from it. A read of the new place was
    // under way when the first move came.
    m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);
    m_platform.accessibility().remove(QStringLiteral("first"));
    m_platform.accessibility().setAttribute(
        QStringLiteral("second"), QStringLiteral("AXPosition"), AXValue::fromPoint(Point { 20, 240 }));
    peek->update(screenRect(0, 50, 400, 320));
    peek->setOffset(60);
    settle();

    ASSERT_NE(m_state.currentScroll, nullptr);
    QStringList gathered;
    for (const ScrolledBlock& block : m_state.currentScroll->blocks.blocks) {
        gathered.append(block.text);
    }
    EXPECT_TRUE(gathered.contains(QStringLiteral("First paragraph"))) << gathered.join(u'|').toStdString();
    EXPECT_TRUE(gathered.contains(QStringLiteral("Second paragraph"))) << gathered.join(u'|').toStdString();
    EXPECT_EQ(gathered.count(QStringLiteral("Second paragraph")), 1) << gathered.join(u'|').toStdString();
}

TEST_F(RegionPeekTest, SaysOnceWhenAWholeReadOfTheStartingPlaceIsIn)
{
    int told = 0;
    const auto peek = makePeek({ 100, 120 });
    peek->setOnStartingPlaceRead([&] { ++told; });
    // Reading the window takes longer than the first read's short deadline (each call 50 ms,
    // within the reads' time-out).
    m_platform.accessibility().setCallCost(100, 0.05);
    peek->update(screenRect(0, 50, 400, 100));
    m_platform.scheduler().advance(0.5);
    EXPECT_EQ(told, 0) << "a read cut short by its deadline is not the starting place";

    // The next move reads again at once, with the whole deadline.
    peek->update(screenRect(0, 50, 400, 120));
    m_platform.scheduler().advance(0.9);
    EXPECT_EQ(told, 1);
    peek->update(screenRect(0, 50, 400, 140));
    m_platform.scheduler().advance(2);
    EXPECT_EQ(told, 1);

    // A handler set later hears it at once.
    bool late = false;
    peek->setOnStartingPlaceRead([&] { late = true; });
    EXPECT_TRUE(late);
}

TEST_F(RegionPeekTest, AWindowTooSlowForTheWholeDeadlineStillGetsItsStartingPlaceRead)
{
    // A long list, each call of its application taking most of a call's time-out: under a loaded
    // desktop a big browser window reads like this. Waiting for a complete read would wait for
    // ever, while scrolling waits for this word.
    QString rows;
    for (int row = 0; row < 60; ++row) {
        rows += QStringLiteral("AXStaticText value=\"Row %1\" frame=20,%2,300,16\n")
                    .arg(row)
                    .arg(120 + 20 * row);
    }
    m_platform.accessibility().graft(QStringLiteral("scroll"), rows);
    int told = 0;
    const auto peek = makePeek({ 100, 120 });
    peek->setOnStartingPlaceRead([&] { ++told; });
    m_platform.accessibility().setCallCost(100, 0.06);
    peek->update(screenRect(0, 50, 400, 100));
    m_platform.scheduler().advance(0.5);
    EXPECT_EQ(told, 0);

    peek->update(screenRect(0, 50, 400, 120));
    m_platform.scheduler().advance(RegionPeek::captureDeadline + 0.5);
    EXPECT_EQ(told, 1) << "the best read there is of the starting place was not taken for it";
    EXPECT_FALSE(m_published.empty()) << "nothing of the window was read";
}

TEST_F(RegionPeekTest, AWindowThatAnswersSlowerThanTheLookupIsStillReadWhole)
{
    // The window is found while its application answers at once; then the desktop gets busy and
    // each call takes 0.1 s, longer than a lookup under the pointer may wait but well within a read.
    int told = 0;
    const auto peek = makePeek({ 100, 120 });
    peek->setOnStartingPlaceRead([&] { ++told; });
    m_platform.accessibility().setCallCost(100, 0.1);
    peek->update(screenRect(0, 50, 400, 300));
    m_platform.scheduler().advance(RegionPeek::firstCaptureDeadline + RegionPeek::captureDeadline + 1);
    EXPECT_EQ(told, 1) << "the starting place was never read";
    ASSERT_FALSE(m_published.empty());
    EXPECT_EQ(m_published.back(),
        std::vector<Rect>({ screenRect(20, 100, 300, 16), screenRect(20, 300, 300, 16) }));
}

TEST_F(RegionPeekTest, AStartingPlaceReadThatGaveNothingIsTriedAgain)
{
    // The window does not answer for a moment (the application is busy), then answers again.
    int told = 0;
    const auto peek = makePeek({ 100, 120 });
    peek->setOnStartingPlaceRead([&] { ++told; });
    m_platform.accessibility().setHung(100, true);
    peek->update(screenRect(0, 50, 400, 300));
    m_platform.scheduler().advance(1.0);
    EXPECT_EQ(told, 0);
    m_platform.accessibility().setHung(100, false);
    m_platform.scheduler().advance(RegionPeek::retryDelay + RegionPeek::captureDeadline + 0.1);
    EXPECT_EQ(told, 1) << "a read that gave nothing was not tried again though the pointer rests";
    ASSERT_FALSE(m_published.empty());
}

TEST_F(RegionPeekTest, AWholeReadThatRanOutBeforeTheScrollingAreaIsNotTheStartingPlace)
{
    // A long toolbar comes before the area: a read with the whole deadline gets only that far.
    // Once the toolbar is gone the next read reaches the area.
    QString window = QStringLiteral("AXToolbar frame=0,0,800,40 #tools\n");
    for (int tool = 0; tool < 120; ++tool) {
        window += QStringLiteral("  AXButton title=\"Tool %1\" frame=%2,5,5,10\n").arg(tool).arg(6 * tool);
    }
    window += QStringLiteral("AXScrollArea frame=0,40,800,560 #area\n"
                             "  AXStaticText value=\"First paragraph\" frame=20,100,300,16\n");
    m_platform.accessibility().remove(QStringLiteral("scroll"));
    m_platform.accessibility().graft(QStringLiteral("window"), window);
    int told = 0;
    const auto peek = makePeek({ 100, 120 });
    peek->setOnStartingPlaceRead([&] { ++told; });
    m_platform.accessibility().setCallCost(100, 0.02);
    peek->update(screenRect(0, 50, 400, 300));
    m_platform.scheduler().advance(RegionPeek::firstCaptureDeadline + RegionPeek::captureDeadline + 0.2);
    EXPECT_EQ(told, 0) << "a read that never reached the area was taken for the starting place";

    m_platform.accessibility().remove(QStringLiteral("tools"));
    m_platform.scheduler().advance(RegionPeek::captureDeadline + 0.2);
    EXPECT_EQ(told, 1) << "the starting place was not read again";
    ASSERT_FALSE(m_published.empty());
    EXPECT_EQ(m_published.back(), std::vector<Rect>({ screenRect(20, 100, 300, 16) }));
}

TEST_F(RegionPeekTest, AWholeReadThatRanOutInsideTheAreaAboveTheAnchorIsNotTheStartingPlace)
{
    // The area is reached, but what it holds above the anchor takes the rest of the whole
    // deadline (a text view whose lines come slowly): the read holds the area and none of the
    // text the region starts on. The read after it has the long deadline, which is enough.
    QString filler = QStringLiteral("AXGroup frame=0,40,800,60 #filler\n");
    for (int item = 0; item < 70; ++item) {
        filler += QStringLiteral("  AXGroup frame=%1,45,10,10\n").arg(20 * item);
    }
    m_platform.accessibility().remove(QStringLiteral("first"));
    m_platform.accessibility().remove(QStringLiteral("second"));
    m_platform.accessibility().remove(QStringLiteral("below"));
    m_platform.accessibility().graft(QStringLiteral("scroll"),
        filler + QStringLiteral("AXStaticText value=\"First paragraph\" frame=20,100,300,16\n"));
    int told = 0;
    const auto peek = makePeek({ 100, 108 });
    peek->setOnStartingPlaceRead([&] { ++told; });
    m_platform.accessibility().setCallCost(100, 0.03);
    peek->update(screenRect(0, 50, 400, 300));
    m_platform.scheduler().advance(RegionPeek::firstCaptureDeadline + RegionPeek::captureDeadline + 0.2);
    EXPECT_EQ(told, 0) << "a read that held none of the area's text down to the anchor was taken for the starting place";

    m_platform.scheduler().advance(RegionPeek::longCaptureDeadline + 0.2);
    EXPECT_EQ(told, 1) << "the starting place was not read again with more time";
    ASSERT_FALSE(m_published.empty());
    EXPECT_EQ(m_published.back(), std::vector<Rect>({ screenRect(20, 100, 300, 16) }));
}

// The read of the starting place ran out of time below the anchor's paragraph, in what follows
// it: what it holds is gathered when the content first moves, though a read at rest cut short that
// high would be read again. The lines the first click takes out of view are in no later read.
TEST_F(RegionPeekTest, AStartingPlaceReadCutShortBelowTheAnchorIsGatheredAsFarAsItGot)
{
    QString filler;
    for (int item = 0; item < 70; ++item) {
        filler += QStringLiteral("AXGroup frame=%1,400,10,10\n").arg(10 * item);
    }
    m_platform.accessibility().remove(QStringLiteral("second"));
    m_platform.accessibility().remove(QStringLiteral("below"));
    m_platform.accessibility().graft(QStringLiteral("scroll"), filler);
    int told = 0;
    // Anchored on the paragraph itself.
    const auto peek = makePeek({ 100, 108 });
    peek->setOnRegistration([this](double offsetAtRead, double shift, std::optional<SeenSpan>, bool) {
        m_registrations.emplace_back(offsetAtRead, shift);
    });
    peek->setOnStartingPlaceRead([&] { ++told; });
    m_platform.accessibility().setCallCost(100, 0.03);
    peek->update(screenRect(0, 50, 400, 300));
    m_platform.scheduler().advance(RegionPeek::firstCaptureDeadline + RegionPeek::captureDeadline + 0.2);
    ASSERT_EQ(told, 1);
    ASSERT_TRUE(m_state.snapshotCache.entries().back().second.root.containsTruncated());

    m_platform.accessibility().setCallCost(100, 0);
    peek->noteClick(m_platform.clock().now());
    peek->update(screenRect(0, 50, 400, 310));
    settle();
    EXPECT_EQ(m_registrations, (std::vector<std::pair<double, double>> { { 0, 0 } }));
    ASSERT_NE(m_state.currentScroll, nullptr);
    ASSERT_EQ(m_state.currentScroll->blocks.blocks.size(), 1u);
    EXPECT_EQ(m_state.currentScroll->blocks.blocks.front().text, QStringLiteral("First paragraph"));
}

// A read of the window begins; a wheel click goes `clickAfterReadBegins` seconds into it (or
// before it, when negative), and the content jumps 39 pt before the rows are read. The
// autoscroller believes the jump only once the content has come to rest, 0.3 s after the click.
// What is gathered is the place the region started from, at offset 0, and the read at rest after
// the belief: the read taken while the content jumped registers nothing.
class RegionPeekClickTest : public RegionPeekTest {
protected:
    void expectOnlyReadsAtRestGathered(double clickAfterReadBegins)
    {
        const auto peek = makeRegisteredPeek();
        peek->update(screenRect(0, 50, 400, 300));
        settle();
        ASSERT_FALSE(m_published.empty());

        m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);
        const Date click = m_platform.clock().now().addingSeconds(clickAfterReadBegins);
        m_platform.accessibility().setCallCost(100, 0.02);
        for (const auto& [name, y] : { std::pair { "first", 100 }, std::pair { "second", 300 } }) {
            m_platform.accessibility().setAttribute(QString::fromLatin1(name), QStringLiteral("AXPosition"),
                AXValue::fromPoint(Point { 20, y - 39.0 }));
        }
        if (clickAfterReadBegins < 0) {
            peek->noteClick(click);
        }
        peek->update(screenRect(0, 50, 400, 320));
        if (clickAfterReadBegins >= 0) {
            m_platform.scheduler().main().postAfter(clickAfterReadBegins, [&] { peek->noteClick(click); });
        }
        m_platform.scheduler().advance(0.3);
        ASSERT_NE(m_state.currentScroll, nullptr) << "the click began the scroll";
        m_platform.scheduler().main().post([&] { peek->setOffset(39); });
        m_platform.scheduler().advance(RegionPeek::restReadDelay + 1);

        EXPECT_EQ(m_registrations, (std::vector<std::pair<double, double>> { { 0, 0 }, { 39, 39 } }));
        std::map<QString, std::vector<double>> tops = gatheredTops();
        EXPECT_EQ(tops[QStringLiteral("First paragraph")], std::vector<double> { 100 });
        EXPECT_EQ(tops[QStringLiteral("Second paragraph")], std::vector<double> { 300 });
    }
};

TEST_F(RegionPeekClickTest, AReadUnderWayWhenAWheelClickWentIsNotGathered)
{
    expectOnlyReadsAtRestGathered(0.05);
}

TEST_F(RegionPeekClickTest, AReadBegunAsTheJumpOfAClickEndsIsNotGathered)
{
    expectOnlyReadsAtRestGathered(-0.05);
}

TEST_F(RegionPeekTest, AFirstReadCutShortIsFollowedByAWholeOneThoughThePointerRests)
{
    // The region is drawn and the pointer rests below the area: no move asks for another read,
    // and scrolling waits for a whole one of where the region starts.
    int told = 0;
    const auto peek = makePeek({ 100, 120 });
    peek->setOnStartingPlaceRead([&] { ++told; });
    m_platform.accessibility().setCallCost(100, 0.05);
    peek->update(screenRect(0, 50, 400, 100));
    m_platform.scheduler().advance(RegionPeek::firstCaptureDeadline + 0.1);
    EXPECT_EQ(told, 0) << "a read cut short by its deadline is not the starting place";
    m_platform.scheduler().advance(RegionPeek::captureDeadline);
    EXPECT_EQ(told, 1);
    m_platform.scheduler().advance(5);
    EXPECT_EQ(told, 1);
}

TEST_F(RegionPeekTest, AReadThatNeverReachedTheScrollingAreaIsNotGathered)
{
    const auto peek = makeRegisteredPeek();
    ASSERT_NO_FATAL_FAILURE(registerAReadAtTen(*peek));

    // The next read runs out of time before it gets into the area.
    cutReadsShortOfTheArea();
    moveOnToFifty(*peek);
    m_platform.scheduler().advance(RegionPeek::restReadDelay + 1);
    EXPECT_EQ(m_registrations.size(), 1u) << "registered as if the area had not moved";
    ASSERT_NE(m_state.currentScroll, nullptr);
    for (const ScrolledBlock& block : m_state.currentScroll->blocks.blocks) {
        EXPECT_NE(block.text, QStringLiteral("Heading"));
    }
}

TEST_F(RegionPeekTest, ARefusedReadIsReadAgainThoughNothingMoves)
{
    const auto peek = makeRegisteredPeek();
    ASSERT_NO_FATAL_FAILURE(registerAReadAtTen(*peek));

    // The read at rest after the next move runs out of time before the area; the pointer rests,
    // so nothing else asks for a read.
    cutReadsShortOfTheArea();
    moveOnToFifty(*peek);
    m_platform.scheduler().advance(RegionPeek::restReadDelay + 0.05);
    ASSERT_EQ(m_registrations.size(), 1u);

    // The window answers whole again, its content 40 pt further on.
    m_platform.accessibility().graft(QStringLiteral("window"),
        QStringLiteral("AXScrollArea frame=0,40,800,560\n"
                       "  AXStaticText value=\"First paragraph\" frame=20,60,300,16\n"
                       "  AXStaticText value=\"Second paragraph\" frame=20,260,300,16"));
    m_platform.scheduler().advance(RegionPeek::retryDelay + 0.1);
    ASSERT_EQ(m_registrations.size(), 2u) << "the place whose read was refused was never read again";
    EXPECT_EQ(m_registrations.back(), std::make_pair(50.0, 50.0));
}

TEST_F(RegionPeekTest, NothingIsReadWhileTheJumpOfAWheelClickMayBeUnderWay)
{
    const auto peek = makeRegisteredPeek();
    peek->update(screenRect(0, 50, 400, 300));
    settle();
    m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);

    // A click goes and the pointer moves: a read begun now would be refused, and the read at rest
    // would wait behind it.
    peek->noteClick(m_platform.clock().now());
    const std::size_t before = m_platform.accessibility().callLog().elementCallCount();
    peek->update(screenRect(0, 50, 400, 320));
    m_platform.scheduler().advance(ScrollSelection::settleTime - 0.05);
    EXPECT_EQ(m_platform.accessibility().callLog().elementCallCount(), before)
        << "the window was read while the content jumped";

    // The autoscroller believes the click: the read at rest follows.
    peek->setOffset(39);
    m_platform.scheduler().advance(RegionPeek::restReadDelay + 0.1);
    ASSERT_FALSE(m_registrations.empty());
    EXPECT_EQ(m_registrations.back().first, 39);
}

// Wheel clicks move the content when they go; the autoscroller believes where they left it once it
// has come to rest. The read at rest then begins at once, not a settle time after the belief, and
// a read begun before the belief, at the offset the content has left, is not gathered.
class RegionPeekBeliefTest : public RegionPeekTest {
protected:
    // A click jumps the content 39 pt, and the clicks have settled.
    std::unique_ptr<RegionPeek> clickedAndSettled()
    {
        auto peek = makeRegisteredPeek();
        peek->update(screenRect(0, 50, 400, 300));
        settle();
        m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);
        peek->noteClick(m_platform.clock().now());
        for (const auto& [name, y] : { std::pair { "first", 100 }, std::pair { "second", 300 } }) {
            m_platform.accessibility().setAttribute(QString::fromLatin1(name), QStringLiteral("AXPosition"),
                AXValue::fromPoint(Point { 20, y - 39.0 }));
        }
        m_platform.scheduler().advance(ScrollSelection::settleTime + 0.02);
        return peek;
    }
};

TEST_F(RegionPeekBeliefTest, TheReadAtRestBeginsAsSoonAsTheClicksAreBelieved)
{
    const auto peek = clickedAndSettled();
    peek->setOffset(39);
    m_platform.scheduler().advance(0.1);
    EXPECT_EQ(m_registrations, (std::vector<std::pair<double, double>> { { 0, 0 }, { 39, 39 } }));
}

TEST_F(RegionPeekBeliefTest, AReadBegunBeforeTheBeliefIsNotGathered)
{
    const auto peek = clickedAndSettled();
    m_platform.accessibility().setCallCost(100, 0.02);
    peek->update(screenRect(0, 50, 400, 320));
    m_platform.scheduler().main().postAfter(0.01, [&] { peek->setOffset(39); });
    m_platform.scheduler().advance(2);
    EXPECT_EQ(m_registrations, (std::vector<std::pair<double, double>> { { 0, 0 }, { 39, 39 } }));
}

// The window gives nothing until just after the first click, so no read of the place the region
// started on is there to register later reads against; the autoscroller believes where the click
// took the content only some time after the settle time (it waits for the strip). A read taken in
// between would be placed at the offset the content had left, and every read after it registered
// against that wrong place.
TEST_F(RegionPeekTest, NoReadIsTakenAfterAClickBeforeTheAutoscrollerBelievesWhereItWent)
{
    const auto peek = makeRegisteredPeek();
    m_platform.accessibility().setHung(100, true);
    peek->update(screenRect(0, 50, 400, 300));
    m_platform.scheduler().advance(1.0);
    ASSERT_TRUE(m_registrations.empty());

    peek->noteClick(m_platform.clock().now());
    moveParagraphsUp(39);
    m_platform.accessibility().setHung(100, false);
    m_platform.scheduler().advance(ScrollSelection::settleTime + 2 * RegionPeek::retryDelay + 0.2);
    EXPECT_TRUE(m_registrations.empty()) << "a read was placed before the click was believed";

    peek->setOffset(39);
    m_platform.scheduler().advance(1.0);
    EXPECT_EQ(m_registrations, (std::vector<std::pair<double, double>> { { 39, 39 } }));
    std::map<QString, std::vector<double>> tops = gatheredTops();
    EXPECT_EQ(tops[QStringLiteral("First paragraph")], std::vector<double> { 100 });
    EXPECT_EQ(tops[QStringLiteral("Second paragraph")], std::vector<double> { 300 });
}

// On a busy desktop the scrolling area takes longer to read than a read while scrolling is given at
// first. Once one read has taken the area whole, each read at rest after the next clicks is given
// the time that took, and more: it is not cut short and thrown away, to be read again.
TEST_F(RegionPeekTest, AReadAtRestIsGivenTheTimeTheLastWholeReadOfTheAreaTook)
{
    const auto peek = makeRegisteredPeek();
    peek->update(screenRect(0, 50, 400, 300));
    settle();
    m_platform.clock().advance(RegionPeek::snapshotAge + 0.1);
    m_platform.accessibility().setCallCost(100, 0.3);
    const auto clickBy = [&](double offset) {
        peek->noteClick(m_platform.clock().now());
        moveParagraphsUp(offset);
        m_platform.scheduler().advance(ScrollSelection::settleTime + 0.02);
        peek->setOffset(offset);
    };
    clickBy(39);
    m_platform.scheduler().advance(RegionPeek::scrollingCaptureDeadline + RegionPeek::retryDelay + RegionPeek::longCaptureDeadline + 0.5);
    ASSERT_EQ(m_registrations, (std::vector<std::pair<double, double>> { { 0, 0 }, { 39, 39 } }));

    // Read once, in one go: cut short at first and read again, it would be registered only after
    // the first read's deadline, the pause before the next try and the whole read.
    clickBy(78);
    m_platform.scheduler().advance(RegionPeek::longCaptureDeadline + 0.5);
    EXPECT_EQ(m_registrations, (std::vector<std::pair<double, double>> { { 0, 0 }, { 39, 39 }, { 78, 78 } }));
}

// Between bursts the window is read only at rest after each: not when the read's registration
// comes back as the offset, nor for freshness while the pointer moves, since such a read would
// run across the next clicks and keep the read at rest after them waiting behind it.
TEST_F(RegionPeekBeliefTest, BetweenBurstsTheWindowIsReadOnlyAtRestAfterEach)
{
    const auto peek = clickedAndSettled();
    // The click moved the content 45 pt, not the 39 believed.
    for (const auto& [name, y] : { std::pair { "first", 100 }, std::pair { "second", 300 } }) {
        m_platform.accessibility().setAttribute(QString::fromLatin1(name), QStringLiteral("AXPosition"),
            AXValue::fromPoint(Point { 20, y - 45.0 }));
    }
    peek->setOffset(39);
    m_platform.scheduler().advance(0.1);
    ASSERT_EQ(m_registrations.size(), 2u);
    ASSERT_EQ(m_registrations.back().second, 45);

    const std::size_t before = m_platform.accessibility().callLog().elementCallCount();
    peek->setOffset(45);
    for (int step = 1; step <= 5; ++step) {
        m_platform.scheduler().advance(0.3);
        peek->update(screenRect(0, 50, 400, 300 + step));
    }
    EXPECT_EQ(m_platform.accessibility().callLog().elementCallCount(), before) << "read between the bursts";

    // The next burst is believed: its place is read.
    peek->noteClick(m_platform.clock().now());
    m_platform.scheduler().advance(ScrollSelection::settleTime + 0.02);
    peek->setOffset(84);
    m_platform.scheduler().advance(0.1);
    EXPECT_EQ(m_registrations.size(), 3u);
}

TEST_F(RegionPeekTest, AReadThatRanOutAboveThePlaceAtHandIsReadAgainWithMoreTime)
{
    // A long row of links tops the area, the paragraph at hand lies below them: a read at rest
    // with the scrolling deadline gets through the links only.
    QString area = QStringLiteral("AXScrollArea frame=0,40,800,560 #links\n");
    for (int link = 0; link < 70; ++link) {
        area += QStringLiteral("  AXStaticText value=\"L%1\" frame=%2,60,8,16\n")
                    .arg(link)
                    .arg(20 + 10 * link);
    }
    area += QStringLiteral("  AXStaticText value=\"Lower paragraph\" frame=20,500,300,16\n");
    m_platform.accessibility().remove(QStringLiteral("scroll"));
    m_platform.accessibility().graft(QStringLiteral("window"), area);
    std::vector<double> registered;
    const auto peek = makePeek({ 100, 120 });
    peek->setOnRegistration(
        [&](double offsetAtRead, double, std::optional<SeenSpan>, bool) { registered.push_back(offsetAtRead); });
    m_platform.accessibility().setCallCost(100, 0.02);
    peek->update(screenRect(0, 50, 400, 550));
    m_platform.scheduler().advance(RegionPeek::firstCaptureDeadline + RegionPeek::captureDeadline + 0.5);

    peek->noteClick(m_platform.clock().now());
    m_platform.scheduler().advance(ScrollSelection::settleTime);
    peek->setOffset(39);
    m_platform.scheduler().advance(RegionPeek::restReadDelay + RegionPeek::scrollingCaptureDeadline + 0.1);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), 39.0), 0)
        << "a read that stopped in the links was registered";

    m_platform.scheduler().advance(RegionPeek::retryDelay + RegionPeek::longCaptureDeadline);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), 39.0), 1);
    ASSERT_NE(m_state.currentScroll, nullptr);
    const std::vector<ScrolledBlock>& blocks = m_state.currentScroll->blocks.blocks;
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
        [](const ScrolledBlock& block) { return block.text == QStringLiteral("Lower paragraph"); }))
        << "the paragraph at hand was never read";
}

} // namespace
} // namespace plim
