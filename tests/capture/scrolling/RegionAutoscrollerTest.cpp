#include "capture/support/CaptureFixture.h"
#include "capture/support/SimScrollArea.h"

#include "capture/scrolling/RegionAutoscroller.h"
#include "capture/scrolling/RegionAutoscrollerEngine.h"
#include "platform/sim/SimScreenCapture.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace plim {
namespace {

using Engine = RegionAutoscroller::Engine;

struct Wheel {
    Point location;
    std::int32_t amount = 0;
    double at = 0; // uptime when it was posted
};

int grayAt(double contentY)
{
    // A mixing hash: neighbouring rows share nothing, and no shift looks like another.
    std::uint32_t state
        = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(contentY)) + 100000);
    state ^= state >> 16;
    state *= 0x85ebca6bu;
    state ^= state >> 13;
    state *= 0xc2b2ae35u;
    state ^= state >> 16;
    return static_cast<int>(state & 0xff);
}

// A reader application with one scroll area (0,100 to 1000,700) on the standard 1440 x 900 screen.
// Wheel events reach it 12 ms after they are posted; its content, the tracked line and the
// picture on screen then move together, as the SimScrollArea says.
class RegionAutoscrollerTest : public test::AccessibilityFixture {
protected:
    RegionAutoscrollerTest()
    {
        m_platform.workspace().setCurrentProcessIdentifier(4242);
        sim().load(QStringLiteral(R"(
app pid=100 name="Reader" #reader
  AXWindow frame=0,0,1000,800 #window
    AXScrollArea frame=0,100,1000,600 #scroll
      AXStaticText value="first" frame=100,400,300,20 #line
      AXStaticText value="middle" frame=400,390,200,20 #middle
app pid=4242 name="Plim" #plim
  AXWindow frame=1100,100,200,200 #own
)"));
        m_area.elementAtStart = Rect(100, 400, 300, 20);
        m_capture.setBackground([this](Point point) {
            const bool inside = point.y >= 100 && point.y < 700;
            const int gray = inside ? grayAt(point.y + m_area.offset()) : 0;
            return qRgb(gray, gray, gray);
        });
    }

    // Anchored at `anchor` (accessibility space), on a wheel that scrolls smoothly or, with
    // `clickPixels`, in whole clicks.
    // `settle`: the look for the scroll area runs before this returns.
    std::unique_ptr<RegionAutoscroller> make(Point anchor = Point { 200, 410 },
        std::optional<std::int32_t> clickPixels = std::nullopt, bool settle = true)
    {
        const RegionAutoscroller::Facilities facilities { ax(), m_platform.workspace(), m_platform.screens(),
            m_capture, m_platform.scheduler(), m_platform.clock() };
        auto scroller = std::make_unique<RegionAutoscroller>(facilities, [this] { return m_pointer; },
            RegionAutoscroller::WheelPoster([this](Point location, std::int32_t amount) {
                m_wheels.push_back(Wheel { location, amount, m_platform.clock().uptime() });
                if (m_covered && m_covered->contains(location)) {
                    return true; // taken by what lies over the area there
                }
                std::optional<double> latency = 0.012;
                if (const auto late = m_latencies.find(m_wheels.size()); late != m_latencies.end()) {
                    latency = late->second;
                }
                if (!latency) {
                    return true; // the application let it go by
                }
                const auto move = [this, amount](double share) {
                    const double perClick = m_area.perClick;
                    m_area.perClick = perClick * share;
                    m_area.wheel(amount);
                    m_area.perClick = perClick;
                    if (!m_lineGone) {
                        sim().setAttribute(QStringLiteral("line"), QStringLiteral("AXPosition"),
                            AXValue::fromPoint(m_area.frame()->origin));
                    }
                };
                if (m_pauseMidway) {
                    // Half the way, a pause, the other half.
                    m_platform.scheduler().main().postAfter(*latency, [move] { move(0.5); });
                    m_platform.scheduler().main().postAfter(*latency + *m_pauseMidway, [move] { move(0.5); });
                } else {
                    m_platform.scheduler().main().postAfter(*latency, [move] { move(1); });
                }
                return true;
            },
                clickPixels),
            [this](double offset) { m_offsets.push_back(offset); }, Point { anchor.x, 900 - anchor.y });
        if (settle) {
            scheduler().runUntilIdle();
        }
        return scroller;
    }

    void withoutStripProbe() { m_platform.permissions().setScreenCaptureGranted(false); }

    // Runs `work` on the engine's queue, as the engine's callers do.
    void onQueue(const std::shared_ptr<Engine>& engine, std::function<void()> work)
    {
        engine->queue().post(std::move(work));
        scheduler().runUntilIdle();
    }

    sim::SimScheduler& scheduler() { return m_platform.scheduler(); }

    sim::SimScreenCapture m_capture { m_platform.screens(), m_platform.permissions(),
        m_platform.scheduler() };
    test::SimScrollArea m_area;
    Point m_pointer { 500, 400 };
    bool m_lineGone = false;
    std::vector<Wheel> m_wheels;
    std::vector<double> m_offsets;
    // By the wheel event's number (from 1): how much later than the usual 12 ms the application
    // moves its content, or never.
    std::map<std::size_t, std::optional<double>> m_latencies;
    // Where something of the application's own lies over the scroll area and takes the wheel.
    std::optional<Rect> m_covered;
    // Each click moves the content half its way, then after this pause the other half, as an
    // application that glides and stalls on the way.
    std::optional<double> m_pauseMidway;
};

TEST_F(RegionAutoscrollerTest, ScrollsAHalfGainPageAndFollowsItsOffset)
{
    m_area.gain = 0.5;
    const auto scroller = make();
    const std::shared_ptr<Engine>& engine = scroller->engine();
    ASSERT_TRUE(engine->core());
    EXPECT_EQ(engine->core()->viewport, Rect(0, 100, 1000, 600));
    EXPECT_EQ(nameOf(engine->element()), QStringLiteral("line"));
    EXPECT_TRUE(engine->hasProbe());

    m_pointer = Point { 500, 700 }; // on the bottom edge: 14 points a tick
    scroller->start();
    scheduler().advance(2);

    ASSERT_FALSE(m_wheels.empty());
    for (const Wheel& wheel : m_wheels) {
        ASSERT_EQ(wheel.amount, -14);
        ASSERT_EQ(wheel.location, (Point { 500, 698 }));
    }
    EXPECT_TRUE(engine->core()->gainMeasured);
    EXPECT_NEAR(engine->core()->gain, 0.5, 0.05);
    EXPECT_GT(m_area.offset(), 600);
    EXPECT_NEAR(scroller->offset(), m_area.offset(), 14);
    EXPECT_EQ(scroller->offset(), m_offsets.back());
}

TEST_F(RegionAutoscrollerTest, StopEndsScrollingAndReporting)
{
    const auto scroller = make();
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.6);
    ASSERT_FALSE(m_wheels.empty());
    ASSERT_FALSE(m_offsets.empty());
    scroller->stop();
    const std::size_t wheels = m_wheels.size();
    const std::size_t offsets = m_offsets.size();
    const std::size_t captures = m_capture.requests().size();
    scroller->start();
    scheduler().advance(1);
    EXPECT_EQ(m_wheels.size(), wheels);
    EXPECT_EQ(m_offsets.size(), offsets);
    EXPECT_LE(m_capture.requests().size(), captures + 1) << "at most the capture in flight";
    EXPECT_TRUE(scroller->engine()->isStopped());
    EXPECT_FALSE(scroller->engine()->isScrolling());
}

// The look for the scroll area can run out of time behind other reads of the application; the
// region must not stay unscrollable for good. A later start looks again (not more than twice a
// second) and scrolls once the area is found.
TEST_F(RegionAutoscrollerTest, AFailedLookForTheAreaIsTriedAgainOnALaterStart)
{
    sim().setHitTestError(AXError::cannotComplete);
    const auto scroller = make();
    EXPECT_FALSE(scroller->engine()->core()) << "nothing found under the anchor yet";
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(RegionAutoscroller::probeRetryInterval / 2);
    EXPECT_TRUE(m_wheels.empty());

    sim().setHitTestError(std::nullopt);
    scroller->start();
    scheduler().advance(0.1);
    EXPECT_FALSE(scroller->engine()->core()) << "looked again sooner than the interval allows";

    scheduler().advance(RegionAutoscroller::probeRetryInterval);
    scroller->start();
    scheduler().advance(1);
    ASSERT_TRUE(scroller->engine()->core());
    EXPECT_EQ(nameOf(scroller->engine()->element()), QStringLiteral("line"));
    EXPECT_FALSE(m_wheels.empty()) << "the start that looked again also scrolls";
    EXPECT_GT(m_area.offset(), 0);
}

// A drag is often over before the look for the area ends, and a failed look may be the last one
// a pointer move asks for: with the pointer resting in the band, scrolling must still begin.
TEST_F(RegionAutoscrollerTest, ScrollsWithThePointerRestingInTheBandOnceTheAreaIsFound)
{
    struct Case {
        const char* name;
        bool firstLookFails;
    };
    for (const Case c : { Case { "the look ends after the last move", false },
             Case { "the first look finds nothing", true } }) {
        m_wheels.clear();
        sim().setHitTestError(c.firstLookFails ? std::optional(AXError::cannotComplete) : std::nullopt);
        const auto scroller = make(Point { 200, 410 }, std::nullopt, false);
        m_pointer = Point { 500, 700 };
        scroller->start(); // the drag's last move, before the look has ended
        scheduler().advance(0.1);
        sim().setHitTestError(std::nullopt);
        scheduler().advance(2 * RegionAutoscroller::probeRetryInterval);
        EXPECT_TRUE(scroller->engine()->core()) << c.name;
        EXPECT_FALSE(m_wheels.empty()) << c.name;

        // Once stopped, nothing looks or scrolls again.
        scroller->stop();
        scheduler().runUntilIdle();
        const std::size_t wheels = m_wheels.size();
        scheduler().advance(2);
        EXPECT_EQ(m_wheels.size(), wheels) << c.name;
    }
}

// On a busy desktop the owner may never hear of the move that carried the pointer into an edge
// band (its start reached the engine before the area was found, or the motion went unreported):
// the pointer moved from the anchor into the band still starts scrolling. A region anchored in a
// band, the pointer still on its anchor, does not scroll by itself.
TEST_F(RegionAutoscrollerTest, APointerMovedIntoTheBandScrollsWithoutAStart)
{
    struct Case {
        const char* name;
        Point anchor; // accessibility space
        Point pointer;
        bool scrolls;
    };
    for (const Case c : { Case { "moved into the bottom band", Point { 200, 410 }, Point { 500, 700 }, true },
             Case { "resting on an anchor in the bottom band", Point { 200, 695 }, Point { 200, 695 },
                 false } }) {
        m_wheels.clear();
        const auto scroller = make(c.anchor);
        ASSERT_TRUE(scroller->engine()->core()) << c.name;
        m_pointer = c.pointer;
        scheduler().advance(1);
        EXPECT_EQ(!m_wheels.empty(), c.scrolls) << c.name;
        EXPECT_EQ(scroller->engine()->isScrolling(), c.scrolls) << c.name;
        scroller->stop();
        scheduler().runUntilIdle();
    }
}

// The engine's start can come before the look for the area installs it, though the look read the
// owner's wish to start before: the install starts the ticks at once.
TEST_F(RegionAutoscrollerTest, AStartBeforeTheAreaIsInstalledStartsTheInstall)
{
    withoutStripProbe();
    const std::shared_ptr<Engine> engine = Engine::make(
        m_platform.scheduler(), ax(), m_platform.clock(), [this] { return m_pointer; },
        [](Point, std::int32_t) { return true; });
    m_pointer = Point { 500, 700 };
    onQueue(engine, [&] { engine->start(); });
    EXPECT_FALSE(engine->isScrolling()) << "no area to scroll yet";
    onQueue(engine, [&] {
        engine->install(std::nullopt, std::nullopt, nullptr, Rect(0, 100, 1000, 600), Point { 200, 410 });
    });
    EXPECT_TRUE(engine->isScrolling());
    onQueue(engine, [&] { engine->stop(); });
}

TEST_F(RegionAutoscrollerTest, DestroyingTheAutoscrollerLeavesNothingRunning)
{
    auto scroller = make();
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.6);
    const std::weak_ptr<Engine> engine = scroller->engine();
    scroller.reset();
    scheduler().advance(0.1);
    const std::size_t wheels = m_wheels.size();
    const std::size_t offsets = m_offsets.size();
    const std::size_t captures = m_capture.requests().size();
    scheduler().advance(1);
    EXPECT_TRUE(engine.expired());
    EXPECT_EQ(m_wheels.size(), wheels);
    EXPECT_EQ(m_offsets.size(), offsets);
    EXPECT_EQ(m_capture.requests().size(), captures);
}

TEST_F(RegionAutoscrollerTest, PostsNothingUntilTheStripProbesFirstSample)
{
    m_capture.failNextCaptures(1000000, QStringLiteral("busy"));
    const auto scroller = make();
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.39);
    EXPECT_TRUE(m_wheels.empty());
    EXPECT_TRUE(scroller->engine()->isProbeRunning());
    scheduler().advance(0.03);
    EXPECT_FALSE(m_wheels.empty()) << "after 0.4 s without a sample the probe is dropped";
    EXPECT_FALSE(scroller->engine()->hasProbe());
    const std::size_t captures = m_capture.requests().size();
    scheduler().advance(0.5);
    EXPECT_EQ(m_capture.requests().size(), captures);
}

TEST_F(RegionAutoscrollerTest, WaitsForTheReadOfTheStartingPlaceOrAShortWhile)
{
    withoutStripProbe();
    for (const bool read : { true, false }) {
        m_wheels.clear();
        const auto scroller = make();
        scroller->waitForStartingPlace();
        m_pointer = Point { 500, 700 };
        scroller->start();
        scheduler().advance(0.5);
        EXPECT_TRUE(m_wheels.empty()) << "scrolled before the starting place was read";
        if (read) {
            scroller->startingPlaceRead();
            scheduler().advance(0.1);
            EXPECT_FALSE(m_wheels.empty()) << "the read of the starting place let nothing scroll";
        } else {
            scheduler().advance(RegionAutoscroller::startingPlaceWait - 0.55);
            EXPECT_TRUE(m_wheels.empty());
            scheduler().advance(0.1);
            EXPECT_FALSE(m_wheels.empty()) << "a read that never comes holds scrolling for good";
        }
        scroller->stop();
        scheduler().runUntilIdle();
    }
}

TEST_F(RegionAutoscrollerTest, SpeedFollowsThePointerAndTheEventStaysInsideTheViewport)
{
    withoutStripProbe();
    struct Case {
        Point pointer;
        std::optional<Wheel> first;
    };
    const Case cases[] = {
        { Point { 500, 676 }, std::nullopt }, // the band's inner border
        { Point { 500, 400 }, std::nullopt },
        { Point { 500, 688 }, Wheel { Point { 500, 688 }, -8 } },
        { Point { 300, 112 }, Wheel { Point { 300, 112 }, 8 } },
        { Point { -50, 900 }, Wheel { Point { 2, 698 }, -48 } },
        { Point { 1200, 20 }, Wheel { Point { 998, 102 }, 31 } },
    };
    for (const Case& c : cases) {
        m_wheels.clear();
        const auto scroller = make();
        m_pointer = c.pointer;
        scroller->start();
        scheduler().advance(0.1);
        EXPECT_EQ(scroller->engine()->isScrolling(), c.first.has_value());
        if (!c.first) {
            EXPECT_TRUE(m_wheels.empty()) << c.pointer.y;
            continue;
        }
        ASSERT_FALSE(m_wheels.empty()) << c.pointer.y;
        EXPECT_EQ(m_wheels.front().location, c.first->location) << c.pointer.y;
        EXPECT_EQ(m_wheels.front().amount, c.first->amount) << c.pointer.y;
        scroller->stop();
        scheduler().runUntilIdle();
    }
}

TEST_F(RegionAutoscrollerTest, LeavingTheBandStopsTheTimerAndTheProbeLater)
{
    const auto scroller = make();
    const std::shared_ptr<Engine>& engine = scroller->engine();
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.3);
    m_pointer = Point { 500, 400 };
    scroller->start();
    scheduler().advance(0.01);
    EXPECT_FALSE(engine->isScrolling());
    EXPECT_TRUE(engine->isProbeRunning());

    m_pointer = Point { 500, 700 };
    scroller->start(); // back within 0.35 s: the capture runs on, without a new first-sample wait
    const std::size_t wheels = m_wheels.size();
    scheduler().advance(0.05);
    EXPECT_GT(m_wheels.size(), wheels);
    scheduler().advance(0.4);
    EXPECT_TRUE(engine->isProbeRunning());

    m_pointer = Point { 500, 400 };
    scroller->start();
    scheduler().advance(0.34);
    EXPECT_TRUE(engine->isProbeRunning());
    scheduler().advance(0.02);
    EXPECT_FALSE(engine->isProbeRunning());
    const std::size_t captures = m_capture.requests().size();
    scheduler().advance(1);
    EXPECT_EQ(m_capture.requests().size(), captures);
}

TEST_F(RegionAutoscrollerTest, ReversedApplicationIsScrolledTheOtherWay)
{
    withoutStripProbe();
    m_area.reversed = true;
    const auto scroller = make();
    m_pointer = Point { 500, 692 }; // 10 points a tick
    scroller->start();
    scheduler().advance(1);
    ASSERT_GT(m_wheels.size(), 10u);
    EXPECT_EQ(m_wheels.front().amount, -10);
    EXPECT_EQ(m_wheels.back().amount, 10);
    EXPECT_EQ(scroller->engine()->core()->direction, -1);
    EXPECT_GT(m_area.offset(), 300);
    EXPECT_NEAR(scroller->offset(), m_area.offset(), 20);
}

TEST_F(RegionAutoscrollerTest, ContentExtentStopsTheCountAtTheEnd)
{
    withoutStripProbe();
    m_area.maxOffset = 100;
    const auto scroller = make();
    scroller->setContentExtent(std::nullopt, 800); // 100 below the viewport at offset 0
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(1);
    EXPECT_EQ(m_area.offset(), 100);
    EXPECT_EQ(scroller->offset(), 100);
}

// A list on a desktop whose wheel goes in whole clicks of 40 pixels, each moving the list three
// rows of 14 points; it scrolls 252 points in all. The region reader is played by `readAtBelief`:
// a read taken at the offset last reported registers the shift the list really shows.
class WholeClickAutoscrollerTest : public RegionAutoscrollerTest {
protected:
    WholeClickAutoscrollerTest()
    {
        withoutStripProbe();
        m_area.clickPixels = 40;
        m_area.perClick = 42;
        m_area.minOffset = 0;
        m_area.maxOffset = 252;
        // The tracked line keeps the frame it had (a toolkit that does not move the frames of what
        // it scrolled): a click is believed by its count, or by what the strip shows.
        m_lineGone = true;
    }

    // Reads once the belief has changed, as the region reader does after each report.
    void readAtBelief(RegionAutoscroller& scroller)
    {
        if (m_offsets.empty() || m_offsets.back() == m_lastRead) {
            return;
        }
        m_lastRead = m_offsets.back();
        m_registered.push_back(m_area.offset());
        std::optional<SeenSpan> seen;
        if (m_heldBelow) {
            // The viewport spans 100 to 700 at offset 0; the list ends 700 below its end offset.
            const double offset = m_area.offset();
            seen = SeenSpan { 100 + offset, std::min(700 + offset + *m_heldBelow, 700 + m_area.maxOffset) };
        }
        scroller.registerReading(m_area.offset(), m_offsets.back(), seen);
    }

    // Scrolls forward for `seconds` with the reader reading every 0.1 s.
    void scrollForward(RegionAutoscroller& scroller, double seconds)
    {
        m_pointer = Point { 500, 700 };
        scroller.start();
        for (double t = 0; t < seconds; t += 0.1) {
            scheduler().advance(0.1);
            readAtBelief(scroller);
        }
    }

    std::optional<double> m_lastRead;
    std::vector<double> m_registered;
    // How far below the viewport each read's text reaches, when it says.
    std::optional<double> m_heldBelow;
};

TEST_F(WholeClickAutoscrollerTest, GoesInBurstsWithAReadOfEveryPlaceToTheListsEnd)
{
    m_area.maxOffset = 1000;
    const auto scroller = make(Point { 200, 410 }, 40);
    scrollForward(*scroller, 12);

    EXPECT_EQ(m_area.offset(), 1000);
    ASSERT_FALSE(m_wheels.empty());
    for (const Wheel& wheel : m_wheels) {
        ASSERT_EQ(wheel.amount, -40) << "whole clicks, one event each";
    }
    // The viewport is 600 points high: a burst carries the list at most this far between reads.
    const double reach = Engine::burstShare * 600;
    ASSERT_GE(m_registered.size(), 3u);
    EXPECT_EQ(m_registered[0], 42) << "the first click is read alone";
    for (std::size_t i = 1; i < m_registered.size(); ++i) {
        EXPECT_LE(m_registered[i] - m_registered[i - 1], reach) << "the list moved past rows between reads";
    }
    EXPECT_GT(m_registered[1] - m_registered[0], 42) << "later bursts go further than a click";
    EXPECT_EQ(m_registered.back(), 1000);
    EXPECT_LT(m_registered.size(), m_wheels.size()) << "a read of every click";
    EXPECT_EQ(scroller->offset(), 1000);
}

// A read whose text reaches below what the viewport shows (a browser gives every row of a box
// that scrolls on its own) lets the next burst carry the list on until what the viewport then
// shows shares no more than the usual rest with that text; one that holds only what shows keeps
// bursts to the viewport's share.
struct HeldTextCase {
    const char* name;
    double heldBelow;
    double longestStep;
};

void PrintTo(const HeldTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeldTextAutoscrollerTest : public WholeClickAutoscrollerTest,
                                 public ::testing::WithParamInterface<HeldTextCase> { };

TEST_P(HeldTextAutoscrollerTest, ABurstGoesAsFarAsTheLastReadHeldText)
{
    m_area.maxOffset = 1000;
    m_heldBelow = GetParam().heldBelow;
    const auto scroller = make(Point { 200, 410 }, 40);
    scrollForward(*scroller, 12);

    EXPECT_EQ(m_area.offset(), 1000);
    ASSERT_GE(m_registered.size(), 2u);
    EXPECT_EQ(m_registered[0], 42) << "the first click is read alone";
    // The offsets believed, each where a burst came to rest.
    double longest = 0;
    for (std::size_t i = 1; i < m_offsets.size(); ++i) {
        longest = std::max(longest, m_offsets[i] - m_offsets[i - 1]);
    }
    const double rest = (1 - Engine::burstShare) * 600;
    EXPECT_LE(longest, std::max(Engine::burstShare * 600, 600 + GetParam().heldBelow - rest))
        << "the list moved past rows no read held";
    EXPECT_GT(longest, GetParam().longestStep - 42) << "the bursts went no further than before";
    EXPECT_EQ(scroller->offset(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Reads, HeldTextAutoscrollerTest,
    ::testing::Values(HeldTextCase { "WhatShows", 0, Engine::burstShare * 600 },
        HeldTextCase { "ThreeHundredBelow", 300, 600 + 300 - (1 - Engine::burstShare) * 600 },
        HeldTextCase { "TheWholeList", 2000, 1000 - 42 }),
    [](const ::testing::TestParamInfo<HeldTextCase>& info) { return std::string(info.param.name); });

// A burst's clicks go at the rate the speed asks for: 14 points a tick on the viewport's edge, a
// click of 42 points every three ticks; 48 points a tick far below it, more than a click a tick.
TEST_F(WholeClickAutoscrollerTest, ABurstsClicksGoAtTheSpeedsRate)
{
    m_area.maxOffset = 5000;
    const auto scroller = make(Point { 200, 410 }, 40);
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(Engine::clickSettle + 0.1);
    scroller->registerReading(42, 40);
    scheduler().advance(0.05);
    const std::size_t first = m_wheels.size();
    scheduler().advance(0.5);
    ASSERT_GT(m_wheels.size(), first + 2) << "the burst stopped at once";
    const double spacing = (m_wheels.back().at - m_wheels[first].at) / double(m_wheels.size() - first - 1);
    EXPECT_NEAR(spacing, 3 * Engine::tickInterval, 0.5 * Engine::tickInterval);
    EXPECT_LE(double(m_wheels.size() - 1) * 42, Engine::burstShare * 600 + 42) << "past the burst's reach";

    // Far below: the next burst's clicks go on every tick.
    scheduler().advance(Engine::clickSettle + 0.1);
    m_pointer = Point { 500, 900 };
    scroller->registerReading(m_area.offset(), scroller->offset());
    const std::size_t second = m_wheels.size();
    scheduler().advance(0.2);
    ASSERT_GT(m_wheels.size(), second + 2);
    const double fast = (m_wheels.back().at - m_wheels[second].at) / double(m_wheels.size() - second - 1);
    EXPECT_LE(fast, Engine::tickInterval + 1e-6);
}

TEST_F(WholeClickAutoscrollerTest, WaitsForAReadTakenAtTheClicksBelief)
{
    const auto scroller = make(Point { 200, 410 }, 40);
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(Engine::clickSettle + 0.1);
    ASSERT_EQ(m_wheels.size(), 1u);
    EXPECT_EQ(scroller->offset(), 40) << "a click is first believed to move what the wheel posts";

    // A read begun before the click's belief shows nothing certain about where it left the list.
    scroller->registerReading(0, 0);
    scheduler().advance(1);
    EXPECT_EQ(m_wheels.size(), 1u);
    EXPECT_EQ(scroller->offset(), 40);

    scroller->registerReading(42, 40);
    scheduler().advance(2);
    EXPECT_EQ(scroller->engine()->stepping()->perClick, 42);
    const std::size_t burst = m_wheels.size() - 1;
    ASSERT_GT(burst, 1u) << "the next burst is more than a click";
    EXPECT_EQ(scroller->offset(), 42 + 42 * double(burst)) << "each click is believed to move what the first did";

    // Without any read the burst after waits out the read's time.
    const double lastClick = m_wheels.back().at;
    scheduler().advance(lastClick + Engine::clickSettle + Engine::clickReadWait - m_platform.clock().uptime() - 0.05);
    EXPECT_EQ(m_wheels.size(), burst + 1);
    scheduler().advance(0.1);
    EXPECT_GT(m_wheels.size(), burst + 1);
}

TEST_F(WholeClickAutoscrollerTest, TellsEachClickWhenItGoesLongBeforeItsBelief)
{
    const auto scroller = make(Point { 200, 410 }, 40);
    // Each click heard: when it went, and how many offsets had been reported by then.
    std::vector<std::pair<Date, std::size_t>> clicks;
    scroller->setOnClick([&](Date at) { clicks.emplace_back(at, m_offsets.size()); });
    const Date started = m_platform.clock().now();
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.1);
    ASSERT_EQ(m_wheels.size(), 1u);
    ASSERT_EQ(clicks.size(), 1u) << "the click is told at once, not when it is believed";
    EXPECT_TRUE(m_offsets.empty());
    EXPECT_GE(clicks.front().first, started);
    EXPECT_LE(clicks.front().first, started.addingSeconds(Engine::tickInterval));

    scheduler().advance(Engine::clickSettle);
    EXPECT_EQ(m_offsets, std::vector<double> { 40 });
    scroller->registerReading(42, 40);
    scheduler().advance(Engine::clickSettle);
    ASSERT_GE(m_wheels.size(), 2u);
    ASSERT_EQ(clicks.size(), m_wheels.size());
    // The offsets so far: the first click's belief and the read's correction of it.
    EXPECT_EQ(clicks[1].second, 2u) << "the second click was told before its belief";
    scheduler().advance(1);
    ASSERT_EQ(m_offsets.size(), 3u);
    EXPECT_EQ(m_offsets[2], 42 + 42 * double(m_wheels.size() - 1));

    // Nothing is told once the autoscroller is gone.
    const std::size_t told = clicks.size();
    scroller->stop();
    scheduler().advance(3);
    EXPECT_EQ(clicks.size(), told);
}

TEST_F(WholeClickAutoscrollerTest, AClickIsBelievedAndReadAfterThePointerLeavesTheBand)
{
    const auto scroller = make(Point { 200, 410 }, 40);
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.05);
    ASSERT_EQ(m_wheels.size(), 1u);
    m_pointer = Point { 500, 400 };
    scroller->start();
    scheduler().advance(Engine::clickSettle);
    EXPECT_EQ(scroller->offset(), 40) << "the click moved the list all the same";
    scroller->registerReading(42, 40);
    scheduler().advance(0.1);
    EXPECT_EQ(scroller->offset(), 42);
    EXPECT_FALSE(scroller->engine()->isScrolling());
    EXPECT_EQ(m_wheels.size(), 1u);
}

TEST_F(WholeClickAutoscrollerTest, AReadAgainstTheClickTurnsTheWheelRound)
{
    m_area.reversed = true;
    m_area.minOffset = -1000;
    const auto scroller = make(Point { 200, 410 }, 40);
    scrollForward(*scroller, 3);
    ASSERT_GE(m_wheels.size(), 2u);
    EXPECT_EQ(m_wheels[0].amount, -40);
    EXPECT_EQ(m_wheels[1].amount, 40) << "the application scrolls the other way round";
    EXPECT_EQ(scroller->engine()->core()->direction, -1);
    EXPECT_GT(m_area.offset(), 0);
    EXPECT_NEAR(scroller->offset(), m_area.offset(), Engine::burstShare * 600)
        << "at most the burst under way ahead";
}

// With the strip probe, as on a desktop that lets the program capture the screen.
class MeasuredClickAutoscrollerTest : public WholeClickAutoscrollerTest {
protected:
    MeasuredClickAutoscrollerTest() { m_platform.permissions().setScreenCaptureGranted(true); }
};

TEST_F(MeasuredClickAutoscrollerTest, AClickThatMovesNothingIsNeverBelieved)
{
    const auto scroller = make(Point { 200, 410 }, 40);
    ASSERT_TRUE(scroller->engine()->hasProbe());
    m_pointer = Point { 500, 100 }; // on the top edge of a list at its top
    scroller->start();
    scheduler().advance(6);
    // Nothing ever moved, so the clicks on the edge are tried where the region was anchored too.
    ASSERT_EQ(m_wheels.size(), std::size_t(2 * Engine::stillClicksAtEnd)) << "clicked on past the top";
    EXPECT_EQ(m_wheels.back().location, (Point { 200, 410 }));
    EXPECT_EQ(m_area.offset(), 0);
    EXPECT_TRUE(m_offsets.empty()) << "believed " << m_offsets.front();
}

// The application lays something of its own over the list's bottom edge (a notice bar along a
// text view), which takes the clicks posted there and moves nothing. Those clicks do not mark the
// list's end: the clicks go where the region was anchored, and the list scrolls to its real end.
// Whether the strip measures each click or a read shows it, the clicks move the same.
class CoveredEdgeAutoscrollerTest : public WholeClickAutoscrollerTest,
                                    public ::testing::WithParamInterface<bool> { };

TEST_P(CoveredEdgeAutoscrollerTest, ClicksThatNeverMovedTheListGoWhereTheRegionWasAnchored)
{
    m_platform.permissions().setScreenCaptureGranted(GetParam());
    m_covered = Rect(0, 670, 1000, 30);
    const auto scroller = make(Point { 200, 410 }, 40);
    ASSERT_EQ(scroller->engine()->hasProbe(), GetParam());
    scrollForward(*scroller, 20);

    EXPECT_EQ(m_area.offset(), 252) << "the list never scrolled";
    EXPECT_EQ(scroller->offset(), 252);
    // The clicks on the covered edge, then those from the anchor to the end, and those that found it.
    ASSERT_GT(m_wheels.size(), std::size_t(2 * Engine::stillClicksAtEnd));
    for (std::size_t i = 0; i < m_wheels.size(); ++i) {
        const Point expected = i < std::size_t(Engine::stillClicksAtEnd) ? Point { 500, 698 } : Point { 200, 410 };
        EXPECT_EQ(m_wheels[i].location, expected) << "click " << i;
        EXPECT_EQ(m_wheels[i].amount, -40) << "click " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, CoveredEdgeAutoscrollerTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Measured" : "Read"); });

// The application, busy, lets the first click go by or takes it only after the engine looked for
// its movement: the strip shows nothing moved then, though the list goes on.
struct FirstClickCase {
    const char* name;
    std::optional<double> latency;
};

void PrintTo(const FirstClickCase& c, std::ostream* out)
{
    *out << c.name;
}

class FirstClickUnseenTest : public MeasuredClickAutoscrollerTest,
                             public ::testing::WithParamInterface<FirstClickCase> { };

TEST_P(FirstClickUnseenTest, StillScrollsToTheListsEnd)
{
    m_latencies[1] = GetParam().latency;
    const auto scroller = make(Point { 200, 410 }, 40);
    ASSERT_TRUE(scroller->engine()->hasProbe());
    scrollForward(*scroller, 15);
    EXPECT_EQ(m_area.offset(), 252) << "the scroll stopped partway";
    EXPECT_EQ(scroller->offset(), 252);
    ASSERT_FALSE(m_registered.empty());
    EXPECT_EQ(m_registered.back(), 252);
}

INSTANTIATE_TEST_SUITE_P(Busy, FirstClickUnseenTest,
    ::testing::Values(FirstClickCase { "LetGoBy", std::nullopt },
        FirstClickCase { "TakenAfterItsSettleTime", Engine::clickSettle + Engine::clickSampleWait + 0.1 }),
    [](const ::testing::TestParamInfo<FirstClickCase>& info) { return std::string(info.param.name); });

// Where the strip shows the content moved and standing still again, the click's movement is
// believed then, not a settle time after the click; a pause on the way shorter than the stillness
// the engine waits for is not taken for rest.
struct RestCase {
    const char* name;
    std::optional<double> pauseMidway;
    double earliest; // seconds after the click
    double latest;
};

void PrintTo(const RestCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClickRestTest : public MeasuredClickAutoscrollerTest, public ::testing::WithParamInterface<RestCase> { };

TEST_P(ClickRestTest, AClickIsBelievedOnceTheStripShowsTheContentAtRest)
{
    m_pauseMidway = GetParam().pauseMidway;
    const auto scroller = make(Point { 200, 410 }, 40);
    ASSERT_TRUE(scroller->engine()->hasProbe());
    m_pointer = Point { 500, 700 };
    scroller->start();
    for (int step = 0; m_wheels.empty() && step < 400; ++step) {
        scheduler().advance(0.005);
    }
    ASSERT_EQ(m_wheels.size(), 1u);
    const double clickedAt = m_wheels.front().at;
    while (m_offsets.empty() && m_platform.clock().uptime() - clickedAt < 1) {
        scheduler().advance(0.005);
    }
    ASSERT_FALSE(m_offsets.empty()) << "never believed";
    const double believedAfter = m_platform.clock().uptime() - clickedAt;
    EXPECT_GE(believedAfter, GetParam().earliest);
    EXPECT_LE(believedAfter, GetParam().latest);
    EXPECT_EQ(m_offsets.front(), 42) << "believed before the content came to rest";
    EXPECT_EQ(m_wheels.size(), 1u) << "clicked on before the first click was believed";
}

INSTANTIATE_TEST_SUITE_P(Rests, ClickRestTest,
    ::testing::Values(RestCase { "MovedAtOnce", std::nullopt, Engine::unmeasuredRestSpan, Engine::clickSettle - 0.1 },
        RestCase { "PausedMidway", 0.08, 0.08 + Engine::unmeasuredRestSpan, Engine::clickSettle + 0.05 }),
    [](const ::testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

// Where the place the region started on was never read whole, the first read after the first
// click has nothing to be placed against but the click's belief, and every later read is placed
// by that one: the click must be believed where the list really went. Where the tracked line
// follows the list, it tells, also where rows that repeat down the list make the strip take a
// shorter shift for the click (one row fewer); where the line keeps its frame, the strip tells.
struct FirstMoveCase {
    const char* name;
    bool repeatingRows;
    bool lineFollows;
};

void PrintTo(const FirstMoveCase& c, std::ostream* out)
{
    *out << c.name;
}

class FirstMoveTest : public MeasuredClickAutoscrollerTest, public ::testing::WithParamInterface<FirstMoveCase> { };

TEST_P(FirstMoveTest, TheFirstClickIsBelievedWhereTheListReallyWent)
{
    // A click moves the list 72 points; its rows repeat every 30.
    m_area.perClick = 72;
    m_lineGone = !GetParam().lineFollows;
    if (GetParam().repeatingRows) {
        m_capture.setBackground([this](Point point) {
            const bool inside = point.y >= 100 && point.y < 700;
            const int gray = inside ? grayAt(std::fmod(point.y + m_area.offset(), 30)) : 0;
            return qRgb(gray, gray, gray);
        });
    }
    const auto scroller = make(Point { 200, 410 }, 40);
    ASSERT_TRUE(scroller->engine()->hasProbe());
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(1);
    ASSERT_EQ(m_wheels.size(), 1u) << "clicked on before the first click was read";
    ASSERT_EQ(m_area.offset(), 72);
    EXPECT_EQ(m_offsets, std::vector<double> { 72 });
}

INSTANTIATE_TEST_SUITE_P(Lists, FirstMoveTest,
    ::testing::Values(FirstMoveCase { "RowsRepeatUnderTheStrip", true, true },
        FirstMoveCase { "TheLineKeepsItsFrame", false, false }),
    [](const ::testing::TestParamInfo<FirstMoveCase>& info) { return std::string(info.param.name); });

// Every click goes forward, so the content never stands behind where scrolling began: what says
// it does (the tracked line laid out anew on a busy desktop, a misread placed there) is not
// believed. Believed, it would carry the region's anchor down onto the pointer below it, and the
// region the user dragged would be gone.
TEST_F(MeasuredClickAutoscrollerTest, ALineThatWentAgainstTheClickIsNotBelieved)
{
    m_lineGone = true;
    const auto scroller = make(Point { 200, 410 }, 40);
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.05);
    ASSERT_EQ(m_wheels.size(), 1u);
    sim().setAttribute(
        QStringLiteral("line"), QStringLiteral("AXPosition"), AXValue::fromPoint(Point { 100, 700 }));
    scheduler().advance(1);
    ASSERT_EQ(m_wheels.size(), 1u);
    EXPECT_EQ(m_offsets, std::vector<double> { 42 }) << "believed where the line went";
    EXPECT_EQ(scroller->engine()->core()->direction, 1) << "the wheel turned round";
}

TEST_F(WholeClickAutoscrollerTest, AReadBehindWhereScrollingBeganIsNotBelievedAfterForwardClicks)
{
    const auto scroller = make(Point { 200, 410 }, 40);
    scrollForward(*scroller, 12);
    ASSERT_EQ(scroller->offset(), 252);
    scroller->registerReading(-300, 252);
    scheduler().advance(1);
    EXPECT_EQ(scroller->offset(), 252);
    EXPECT_EQ(m_offsets.back(), 252);
    // Where the content stands, a read still corrects the belief.
    scroller->registerReading(240, 252);
    scheduler().advance(1);
    EXPECT_EQ(scroller->offset(), 240);
}

TEST_F(MeasuredClickAutoscrollerTest, AClickIsBelievedToMoveWhatTheStripShows)
{
    const auto scroller = make(Point { 200, 410 }, 40);
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(1);
    ASSERT_EQ(m_wheels.size(), 1u);
    EXPECT_EQ(scroller->offset(), 42) << "measured, not the 40 the wheel posted";
    scrollForward(*scroller, 12);
    EXPECT_EQ(m_area.offset(), 252);
    EXPECT_EQ(scroller->offset(), 252);
    // The second burst went to the end at once. A read had told what a click moves, so the burst
    // was believed by its count, past the end; the read at rest put it where the content stands.
    ASSERT_GE(m_offsets.size(), 2u);
    EXPECT_GT(m_offsets[1], 252);
    ASSERT_FALSE(m_registered.empty());
    EXPECT_EQ(m_registered.back(), 252);
    // Believed by its count, the burst is not held to what the strip's search of 300 rows can
    // follow: it goes as far as the viewport's share.
    EXPECT_EQ(m_wheels.size(), 1u + std::size_t(Engine::burstShare * 600 / 42) + Engine::stillClicksAtEnd);
}

// A read whose pieces all stood where the read before had them (a text view given whole as one
// piece, which stays put however far its lines go) only carries that read's shift over: the click
// the strip measured stands. A read whose pieces told the shift is believed over the strip.
TEST_F(MeasuredClickAutoscrollerTest, AReadThatCarriedTheLastShiftOverLeavesTheStripsMeasurement)
{
    struct Case {
        bool measured;
        double offset;
    };
    for (const Case& c : { Case { false, 42 }, Case { true, 0 } }) {
        SCOPED_TRACE(c.measured);
        const auto scroller = make(Point { 200, 410 }, 40);
        m_pointer = Point { 500, 700 };
        scroller->start();
        scheduler().advance(1);
        ASSERT_EQ(scroller->offset(), 42) << "measured on the strip";
        scroller->registerReading(0, 42, std::nullopt, c.measured);
        scheduler().advance(0.01);
        EXPECT_EQ(scroller->offset(), c.offset);
        scroller->stop();
        scheduler().advance(1);
    }
}

// The end the reader reported first (from something else in the window) lies short of the list's
// real end: the reads at rest that show the list past it undo it, and the bursts go on growing.
TEST_F(WholeClickAutoscrollerTest, AKnownEndThatAReadShowsThePlacePastIsForgotten)
{
    m_area.maxOffset = 1000;
    const auto scroller = make(Point { 200, 410 }, 40);
    scroller->setContentExtent(std::nullopt, 700 + 100);
    scrollForward(*scroller, 12);

    EXPECT_EQ(m_area.offset(), 1000);
    EXPECT_EQ(scroller->offset(), 1000);
    double longest = 0;
    for (std::size_t i = 1; i < m_registered.size(); ++i) {
        longest = std::max(longest, m_registered[i] - m_registered[i - 1]);
    }
    // Held to the false end, each burst after the first two would be one click.
    EXPECT_GT(longest, 3 * 42) << "the bursts never grew past the false end";
}

TEST_F(WholeClickAutoscrollerTest, NeverBelievesPastTheContentsKnownEnd)
{
    m_area.maxOffset = 100;
    const auto scroller = make(Point { 200, 410 }, 40);
    scroller->setContentExtent(0, 800); // the list's bottom meets the viewport's at offset 100
    scrollForward(*scroller, 6);
    EXPECT_EQ(m_area.offset(), 100);
    EXPECT_EQ(m_wheels.size(), 3u) << "no click once the end shows";
    for (const double offset : m_offsets) {
        EXPECT_LE(offset, 100);
    }
    EXPECT_EQ(m_offsets.back(), 100);
}

TEST_F(RegionAutoscrollerTest, EarlyCallsWaitForTheCore)
{
    withoutStripProbe();
    const RegionAutoscroller::Facilities facilities { ax(), m_platform.workspace(), m_platform.screens(),
        m_capture, m_platform.scheduler(), m_platform.clock() };
    RegionAutoscroller scroller(
        facilities, [this] { return m_pointer; }, {}, {}, Point { 200, 490 });
    scroller.registerReading(50, 500);
    scroller.setContentExtent(10, 1000);
    scheduler().runUntilIdle();
    const std::optional<AutoscrollCore>& core = scroller.engine()->core();
    ASSERT_TRUE(core);
    EXPECT_EQ(core->lastRegistration, std::nullopt) << "a registration before the core is dropped";
    EXPECT_EQ(core->contentTop, 10);
    EXPECT_EQ(core->contentBottom, 1000);

    scroller.registerReading(50, 500);
    scheduler().runUntilIdle();
    EXPECT_EQ(scroller.engine()->core()->lastRegistration, (AutoscrollCore::Registration { 500, 50 }));
}

TEST_F(RegionAutoscrollerTest, NeverScrollsItsOwnWindows)
{
    const auto scroller = make(Point { 1150, 150 });
    EXPECT_FALSE(scroller->engine()->core());
    m_pointer = Point { 1150, 299 };
    scroller->start();
    scheduler().advance(0.5);
    EXPECT_TRUE(m_wheels.empty());
    EXPECT_FALSE(scroller->engine()->isScrolling());
}

TEST_F(RegionAutoscrollerTest, BlindTicksLookForAnotherElement)
{
    withoutStripProbe();
    const auto scroller = make();
    const std::shared_ptr<Engine>& engine = scroller->engine();
    m_lineGone = true;
    sim().removeAttribute(QStringLiteral("line"), QStringLiteral("AXPosition"));
    m_pointer = Point { 500, 700 };
    scroller->start();
    scheduler().advance(0.07); // ticks at 0, 16, 32, 48 and 64 ms
    EXPECT_EQ(engine->core()->tracker.blindTicks, 5);
    EXPECT_EQ(nameOf(engine->element()), QStringLiteral("line"));
    scheduler().advance(0.016);
    EXPECT_EQ(nameOf(engine->element()), QStringLiteral("middle")) << "the element at the viewport's centre";
    EXPECT_EQ(engine->core()->tracker.blindTicks, 0);
    EXPECT_EQ(engine->core()->tracker.lastFrame, Rect(400, 390, 200, 20));
}

TEST_F(RegionAutoscrollerTest, SamplesAreMeasuredAgainstTheStepsBetweenThem)
{
    withoutStripProbe();
    const auto scroller = make();
    const std::shared_ptr<Engine>& engine = scroller->engine();
    const auto rowsFrom = [](int top) {
        std::vector<float> values;
        for (int y = 0; y < 200; ++y) {
            values.push_back(static_cast<float>(grayAt(top + y)));
        }
        return values;
    };
    const double t = m_platform.clock().uptime();
    onQueue(engine, [&] { engine->handleSample(StripProbe::Sample { rowsFrom(0), t }); });
    onQueue(engine, [&] { engine->handleSample(StripProbe::Sample { rowsFrom(20), t }); });
    EXPECT_EQ(engine->core()->offset(), 0) << "a sample no later than the stored one is not measured";
    onQueue(engine, [&] { engine->handleSample(StripProbe::Sample { rowsFrom(40), t + 0.1 }); });
    EXPECT_EQ(engine->core()->offset(), 20) << "no steps in between: all 20 rows correct the offset";
    EXPECT_FALSE(engine->core()->gainMeasured);
    EXPECT_EQ(scroller->offset(), 20);
}

TEST(RegionAutoscrollerDesktopWheel, PostsPixelEventsFromTheMainThread)
{
    sim::SimPlatform platform;
    const RegionAutoscroller::WheelPoster post
        = RegionAutoscroller::desktopWheel(platform.eventSystem(), platform.scheduler().main());
    const std::shared_ptr<SerialQueue> queue = platform.scheduler().makeSerialQueue(QStringLiteral("engine"));
    queue->post([&] { post(Point { 300, 698 }, -14); });
    platform.scheduler().runUntilIdle();
    ASSERT_EQ(platform.eventSystem().postedEvents().size(), 1u);
    const sim::SimEventSystem::PostedEvent& posted = platform.eventSystem().postedEvents().front();
    EXPECT_EQ(posted.event.type, InputEventType::scrollWheel);
    EXPECT_EQ(posted.event.location, (Point { 300, 698 }));
    EXPECT_EQ(posted.event.scrollVertical.pointDelta, -14);
    EXPECT_EQ(posted.event.scrollHorizontal.pointDelta, 0);
    EXPECT_EQ(posted.event.flags, EventFlags { 0 });
    EXPECT_EQ(posted.scrollUnit, ScrollUnit::pixel);
    EXPECT_EQ(posted.source, EventSourceState::privateState);
    EXPECT_EQ(posted.tap, EventTapLocation::hid);
    EXPECT_EQ(post.clickPixels, std::nullopt) << "the simulated wheel is smooth unless told";

    platform.eventSystem().setScrollWheelClickPixels(40);
    EXPECT_EQ(RegionAutoscroller::desktopWheel(platform.eventSystem(), platform.scheduler().main()).clickPixels,
        40);
}

TEST(RegionAutoscrollerEngineWindow, TakesTheStepsThatShowBetweenTwoSamples)
{
    const std::deque<Engine::TickRecord> ticks {
        { 9.980, 14, 7 }, // shows at 9.992: before the window
        { 9.987, 14, 7 }, // shows at 9.999: before the earlier sample
        { 9.990, 10, 5 }, // shows at 10.002
        { 10.007, 14, 14 }, // shows at 10.019, before the later sample
        { 10.009, 14, 14 }, // shows at 10.021, after it
    };
    EXPECT_EQ(Engine::ticksInWindow(ticks, 10.0, 10.020), (Engine::WindowSums { 24, 19 }));
    EXPECT_EQ(Engine::ticksInWindow(ticks, 11.0, 12.0), (Engine::WindowSums {}));
    EXPECT_EQ(Engine::ticksInWindow({}, 10.0, 10.020), (Engine::WindowSums {}));
}

} // namespace
} // namespace plim
