/*
 * Checks the arithmetic behind autoscrolling: the speed near a viewport edge, the step posted per
 * tick, and the offset the core believes the content has reached. The first tests call the core
 * directly with fixed numbers. The AutoscrollRun tests close the loop with a simulated scroll
 * area: a step reads the frame, the resulting wheel delta moves the area, and the next step sees
 * that movement. The believed offset is then compared with the real one while the area is slow,
 * stopped, reversed, jumping or without a frame. The remaining tests cover pinning at the
 * content's end, gain measurements and the anchor that moves with the content.
 */
#include "capture/support/SimScrollArea.h"

#include "capture/scrolling/Autoscroll.h"
#include "capture/scrolling/AutoscrollCore.h"
#include "capture/scrolling/ContentAnchor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plim {
namespace {

using test::SimScrollArea;
using Action = AutoscrollCore::Action;

// --- The speed profile ------------------------------------------------------------------------

struct EdgeCase {
    const char* what;
    double y;
    double minY;
    double maxY;
    double band;
    double speed;
};

// The expected speeds fit a ramp of 2 + 12 × depth / band inside a band, so 12 deep in a band of
// 24 gives 8 and the edge gives 14. Beyond the edge the speed grows by 34 over 160 points and
// stays at 48 from there. At the inner border itself it is 0, not 2. When bands overlap, the
// deeper one decides: at y 118 in 100 to 140 the top depth is 6 and the bottom depth 2, which
// gives -5.
TEST(AutoscrollEdgeSpeed, FollowsTheRampInBothBands)
{
    const EdgeCase cases[] = {
        { "middle of the viewport", 400, 100, 700, 24, 0 },
        { "bottom band's inner border", 676, 100, 700, 24, 0 },
        { "12 into the bottom band", 688, 100, 700, 24, 8 },
        { "bottom edge", 700, 100, 700, 24, 14 },
        { "80 below the edge", 780, 100, 700, 24, 31 },
        { "160 below the edge", 860, 100, 700, 24, 48 },
        { "400 below the edge", 1100, 100, 700, 24, 48 },
        { "top band's inner border", 124, 100, 700, 24, 0 },
        { "12 into the top band", 112, 100, 700, 24, -8 },
        { "top edge", 100, 100, 700, 24, -14 },
        { "80 above the edge", 20, 100, 700, 24, -31 },
        { "400 above the edge", -300, 100, 700, 24, -48 },
        { "viewport without height", 100, 100, 100, 24, 0 },
        { "viewport upside down", 500, 700, 100, 24, 0 },
        { "band of 0", 700, 100, 700, 0, 0 },
        { "negative band", 700, 100, 700, -5, 0 },
        { "overlapping bands, equal depths scroll forward", 120, 100, 140, 24, 4 },
        { "overlapping bands, top deeper", 118, 100, 140, 24, -5 },
        { "overlapping bands, bottom deeper", 122, 100, 140, 24, 5 },
    };
    for (const EdgeCase& c : cases) {
        EXPECT_DOUBLE_EQ(Autoscroll::edgeSpeed(c.y, c.minY, c.maxY, c.band), c.speed) << c.what;
    }
}

// --- One tick -------------------------------------------------------------------------------

std::optional<Rect> noFrame()
{
    // With no frame to read, a step has just its own count to go by.
    return std::nullopt;
}

TEST(AutoscrollCoreStep, RoundsTheSpeedHalfAwayFromZero)
{
    struct Case {
        double speed;
        Action action;
    };
    const Case cases[] = {
        { 0.4, Action::stop() },
        { -0.4, Action::stop() },
        { 0, Action::stop() },
        { 0.5, Action::post(1) },
        { -0.5, Action::post(-1) },
        { 13.5, Action::post(14) },
        { -2.5, Action::post(-3) },
        { std::nan(""), Action::stop() },
    };
    for (const Case& c : cases) {
        AutoscrollCore core = AutoscrollCore::init(Rect(0, 100, 800, 600), Rect(10, 300, 100, 20));
        const AutoscrollCore before = core;
        EXPECT_EQ(core.scaledStep(c.speed, noFrame), c.action) << c.speed;
        if (c.action.kind == Action::Kind::stop) {
            EXPECT_EQ(core, before) << "a stop changes nothing, speed " << c.speed;
        } else {
            // The gain starts at 1, so the counted amount equals the posted step.
            EXPECT_EQ(core.postedSum, c.action.step) << c.speed;
        }
    }
}

// The posted step stays whole, and just the counted part is cut to the room left. The viewport
// ends at 900 and the content at 1000, which leaves 100 downward, so at offset 95 a step of 14
// counts 5. Upward the limit is 50 - 100 = -50, so at -46 it counts -4. Past an edge the count is
// 0 and does not pull the offset back.
TEST(AutoscrollCoreStep, CountsNothingBeyondTheContentEdges)
{
    struct Case {
        const char* what;
        double speed;
        double offset;
        double counted;
    };
    // Content from y 50 to 1000 at offset 0 in a viewport from 100 to 900.
    const Case cases[] = {
        { "far from the bottom", 14, 0, 14 },
        { "5 short of the bottom", 14, 95, 5 },
        { "at the bottom", 14, 100, 0 },
        { "past the bottom", 14, 130, 0 },
        { "far from the top", -14, 0, -14 },
        { "4 short of the top", -14, -46, -4 },
        { "at the top", -14, -50, 0 },
    };
    for (const Case& c : cases) {
        AutoscrollCore core = AutoscrollCore::init(Rect(0, 100, 800, 800), std::nullopt);
        // Both content edges are given as they lie at offset 0, so they stay fixed while the
        // offset changes.
        core.contentBottom = 1000;
        core.contentTop = 50;
        core.tracker.offset = c.offset;
        EXPECT_EQ(core.scaledStep(c.speed, noFrame), Action::post(Autoscroll::rounded(c.speed))) << c.what;
        EXPECT_EQ(core.postedSum, c.counted) << c.what;
        EXPECT_EQ(core.offset(), c.offset + c.counted) << c.what;
    }
}

TEST(AutoscrollCoreStep, ReversingResetsAMeasuredGain)
{
    AutoscrollCore core = AutoscrollCore::init(Rect(0, 100, 800, 600), std::nullopt);
    core.scaledStep(14, noFrame);
    // 20 measured for 40 posted gives a gain of 0.5. The measurement corrects the offset but
    // leaves postedSum at 14, which the sums below rely on.
    core.noteMeasured(20, 40, 40);
    ASSERT_DOUBLE_EQ(core.gain, 0.5);

    core.scaledStep(10, noFrame);
    EXPECT_DOUBLE_EQ(core.gain, 0.5) << "same way: the gain stays";
    // At gain 0.5 a step of 10 counts 5.
    EXPECT_EQ(core.postedSum, 14 + 5);

    core.scaledStep(-10, noFrame);
    EXPECT_DOUBLE_EQ(core.gain, 1);
    EXPECT_FALSE(core.gainMeasured);
    EXPECT_EQ(core.postedSum, 14 + 5 - 10) << "the reversed step counts at full gain";
}

// --- Against a simulated scroll area ----------------------------------------------------------

// The engine's tick, reduced to what the core sees: the frame read inside the step reflects what
// was posted up to the previous tick; the wheel delta is −step × direction after the step.
class AutoscrollRun : public ::testing::Test {
protected:
    // Takes the area's current frame as the starting point, so settings such as frameless belong
    // before this call.
    void startAt(const Rect& viewport) { m_core = AutoscrollCore::init(viewport, m_area.frame()); }

    Action tick(double speed)
    {
        // The frame is read inside the step, before this tick's wheel delta, so a reading is one
        // step behind what has been posted.
        const Action action = m_core.scaledStep(speed, [this] { return m_area.frame(); });
        if (action.kind == Action::Kind::post) {
            // Direction is looked up after the step, so a flip made inside scaledStep already
            // applies to this tick's delta.
            m_area.wheel(-action.step * m_core.direction);
            // This sum takes the raw step, while postedSum takes the step after gain and content
            // edges. noteMeasured needs both: the raw sum for the ratio, the counted one for the
            // correction.
            m_stepsSinceSample += action.step;
        }
        m_countedSinceSample = m_core.postedSum - m_countedAtSample;
        return action;
    }

    void ticks(int count, double speed)
    {
        for (int i = 0; i < count; ++i) {
            tick(speed);
        }
    }

    // A strip sample pair covering every tick since the last sample.
    void stripSample()
    {
        // The measurement must be handed over before the baselines below move, or the differences
        // it is built from would be zero.
        m_core.noteMeasured(m_area.offset() - m_offsetAtSample, m_stepsSinceSample, m_countedSinceSample);
        m_offsetAtSample = m_area.offset();
        m_stepsSinceSample = 0;
        m_countedAtSample = m_core.postedSum;
        m_countedSinceSample = 0;
    }

    SimScrollArea m_area;
    AutoscrollCore m_core;
    // Real offset at the last sample; the next sample measures movement from here.
    double m_offsetAtSample = 0;
    double m_stepsSinceSample = 0;
    double m_countedAtSample = 0;
    // Derived from postedSum after each tick, so it holds what the core has counted since the last
    // sample.
    double m_countedSinceSample = 0;
};

TEST_F(AutoscrollRun, TrustsFramesThatFollowTheSteps)
{
    startAt(Rect(0, 100, 800, 600));
    ticks(7, 14);
    EXPECT_FALSE(m_core.tracker.trusted) << "three agreeing checks are not enough";
    tick(14);
    EXPECT_TRUE(m_core.tracker.trusted);
    // The lead is the posted movement that the latest frame does not show yet, here one step of
    // 14.
    EXPECT_EQ(m_core.tracker.lead, 14) << "the reading lags one posted step";
    ticks(20, 14);
    EXPECT_DOUBLE_EQ(m_core.offset(), m_area.offset());
    EXPECT_EQ(m_core.direction, 1);
    EXPECT_EQ(m_core.wrongWay, 0);
}

TEST_F(AutoscrollRun, OffsetConvergesOnHalfGainWithStripMeasurements)
{
    m_area.gain = 0.5;
    startAt(Rect(0, 100, 800, 600));
    for (int round = 0; round < 8; ++round) {
        ticks(6, 14);
        // The first round posts and counts 84 while the area moves 42. That sets the gain to 0.5
        // and takes the surplus 42 off the offset; afterwards a step of 14 counts 7.
        stripSample();
    }
    EXPECT_DOUBLE_EQ(m_core.gain, 0.5);
    EXPECT_TRUE(m_core.gainMeasured);
    EXPECT_FALSE(m_core.tracker.trusted) << "half the posted movement never agrees";
    EXPECT_NEAR(m_core.offset(), m_area.offset(), 0.5);
    ticks(5, 14);
    EXPECT_NEAR(m_core.offset(), m_area.offset(), 0.5) << "between samples the scaled count keeps up";
}

TEST_F(AutoscrollRun, WithoutMeasurementsHalfGainRunsAhead)
{
    // The fault the strip measurements are there for: frames alone cannot tell a slow page.
    m_area.gain = 0.5;
    startAt(Rect(0, 100, 800, 600));
    ticks(20, 14);
    // 20 steps of 14 count 280, while the area has moved 140.
    EXPECT_DOUBLE_EQ(m_core.offset(), 2 * m_area.offset());
}

TEST_F(AutoscrollRun, EndStopSnapsTheOffsetBackToTheLastMove)
{
    m_area.maxOffset = 300;
    startAt(Rect(0, 100, 800, 600));
    ticks(20, 14);
    ASSERT_EQ(m_area.offset(), 280);
    ASSERT_TRUE(m_core.tracker.trusted);
    ticks(3, 14);
    // The steps would lead to 294, 308 and 322, but the area stops at 300. The core has counted
    // on, since a few still frames are needed before it calls this a stall.
    ASSERT_EQ(m_area.offset(), 300);
    EXPECT_GT(m_core.offset(), 300) << "counted steps run past the end until the content is seen still";
    ticks(3, 14);
    EXPECT_TRUE(m_core.tracker.isStalled());
    EXPECT_DOUBLE_EQ(m_core.offset(), 300);
    ticks(10, 14);
    EXPECT_DOUBLE_EQ(m_core.offset(), 300) << "stays at the end while steps keep being posted";
}

TEST_F(AutoscrollRun, ContentEdgeAndStallAgreeOnTheEnd)
{
    // The count stops at the known bottom while the page still takes whole steps; the stall must
    // fall back to where the page stopped, not short of it by the steps that were never counted.
    m_area.maxOffset = 100;
    startAt(Rect(0, 100, 800, 600));
    // The viewport ends at 700, so 100 is left to count, the same as maxOffset. Seven steps make
    // 98 and the eighth counts 2.
    m_core.contentBottom = 800;
    ticks(30, 14);
    EXPECT_TRUE(m_core.tracker.isStalled());
    EXPECT_DOUBLE_EQ(m_core.offset(), 100);
    EXPECT_EQ(m_area.offset(), 100);
}

TEST_F(AutoscrollRun, ReversedApplicationFlipsTheDirection)
{
    m_area.reversed = true;
    startAt(Rect(0, 100, 800, 600));
    // The first tick reads the frame before anything was posted and so tells nothing. The first
    // reading against the request comes on the second tick, and the flip on the third.
    tick(14);
    tick(14);
    EXPECT_EQ(m_core.wrongWay, 1);
    EXPECT_EQ(m_core.direction, 1);
    tick(14);
    EXPECT_EQ(m_core.direction, -1) << "two readings against the request";
    EXPECT_EQ(m_core.wrongWay, 0);
    EXPECT_EQ(m_core.offset(), -28) << "the untrusted sums were folded in: the content went back 28";
    EXPECT_FALSE(m_core.tracker.trusted);

    ticks(30, 14);
    EXPECT_EQ(m_core.direction, -1) << "no flip back once the content follows";
    EXPECT_GT(m_area.offset(), 300) << "the page now scrolls the way the user asked";
    EXPECT_TRUE(m_core.tracker.trusted);
    EXPECT_NEAR(m_core.offset(), m_area.offset(), 14) << "within the one step in flight";
}

TEST_F(AutoscrollRun, OneReadingWithTheRequestClearsTheWrongWayCount)
{
    startAt(Rect(0, 100, 800, 600));
    tick(14);
    // The jump of 28 outweighs the 14 just posted, so the next reading shows the content going
    // back. A single such reading must not flip the direction.
    m_area.jump(28); // the content is seen moving backward once
    tick(14);
    EXPECT_EQ(m_core.wrongWay, 1);
    tick(14);
    EXPECT_EQ(m_core.wrongWay, 0);
    m_area.jump(30);
    tick(14);
    EXPECT_EQ(m_core.wrongWay, 1);
    EXPECT_EQ(m_core.direction, 1);
}

TEST_F(AutoscrollRun, JumpingFrameIsBlindAndLeavesTheOffsetAlone)
{
    startAt(Rect(0, 100, 800, 600));
    ticks(12, 14);
    ASSERT_TRUE(m_core.tracker.trusted);
    // A shift of 200 is far more than one step of 14 can explain, so the reading is treated like a
    // missing one instead of as movement.
    m_area.jump(200);
    tick(14);
    EXPECT_EQ(m_core.tracker.blindTicks, 1);
    EXPECT_EQ(m_core.wrongWay, 0) << "a blind reading is no evidence of direction";
    ticks(5, 14);
    EXPECT_EQ(m_core.tracker.blindTicks, 0);
    EXPECT_TRUE(m_core.tracker.trusted);
    EXPECT_DOUBLE_EQ(m_core.offset(), m_area.offset());
}

TEST_F(AutoscrollRun, LongBlindnessWithdrawsTrustAndAsksForAFreshFrame)
{
    startAt(Rect(0, 100, 800, 600));
    ticks(12, 14);
    ASSERT_TRUE(m_core.tracker.trusted);
    m_area.frameless = true;
    std::vector<int> refreshAt;
    for (int i = 1; i <= 40; ++i) {
        tick(14);
        if (m_core.needsFrameRefresh()) {
            refreshAt.push_back(m_core.tracker.blindTicks);
        }
        // Trust has to last through blind tick 39 and end on tick 40, not earlier.
        if (i < 40) {
            ASSERT_TRUE(m_core.tracker.trusted) << "blind tick " << i;
        }
    }
    EXPECT_FALSE(m_core.tracker.trusted);
    // A fresh frame is requested at 6 blind ticks and then at 10, 20, 30 and 40, not on each tick
    // in between.
    EXPECT_EQ(refreshAt, (std::vector<int> { 6, 10, 20, 30, 40 }));

    m_area.frameless = false;
    // Rebasing starts tracking anew from the given frame and clears the blind count. Trust is not
    // restored by this call; it has to be earned by further agreeing steps.
    m_core.rebase(m_area.frame());
    EXPECT_EQ(m_core.tracker.blindTicks, 0);
    EXPECT_EQ(m_core.tracker.lastFrame, m_area.frame());
    ticks(10, 14);
    EXPECT_TRUE(m_core.tracker.trusted) << "a fresh frame earns trust again";
}

// --- Registrations and the pin ------------------------------------------------------------------

TEST_F(AutoscrollRun, FlatRegistrationsPinTheContentAtItsEnd)
{
    // Blind all along, so the believed offset runs on past the end until registrations stop it.
    m_area.frameless = true;
    m_area.maxOffset = 300;
    startAt(Rect(0, 100, 800, 600));
    ticks(8, 14); // believed 112
    // The first registration has nothing to compare with and serves as the baseline for the next
    // one.
    m_core.noteReading(m_area.offset(), m_core.offset());
    ticks(20, 14); // believed 392, real 300
    m_core.noteReading(m_area.offset(), m_core.offset());
    EXPECT_EQ(m_core.flatReads, 0) << "the content moved since the first registration";
    ticks(8, 14); // believed 504
    m_core.noteReading(m_area.offset(), m_core.offset());
    EXPECT_EQ(m_core.flatReads, 1);
    EXPECT_FALSE(m_core.isPinned());
    ticks(8, 14);
    m_core.noteReading(m_area.offset(), m_core.offset());
    // By now 44 steps make a believed 616 against a real 300. Pinning drops the surplus and sets
    // the offset to the measured 300.
    ASSERT_TRUE(m_core.isPinned()) << "the second flat registration pins";
    EXPECT_EQ(m_core.pinned, (AutoscrollCore::Pin { 300, 1 }));
    EXPECT_EQ(m_core.offset(), 300);
    EXPECT_EQ(m_core.tracker.offsetAtLastMove, 300);

    // While pinned, steps in the pin's direction are still posted but leave postedSum alone.
    // Otherwise the surplus would build up again and the step back below would not land on 286.
    const double posted = m_core.postedSum;
    ticks(10, 14);
    EXPECT_EQ(m_core.postedSum, posted) << "steps toward the pin count nothing";
    EXPECT_EQ(m_core.offset(), 300);

    tick(-14);
    EXPECT_FALSE(m_core.isPinned()) << "a step away from the pin releases it";
    EXPECT_EQ(m_core.flatReads, 0);
    EXPECT_EQ(m_core.offset(), 286);
    EXPECT_EQ(m_area.offset(), 286);
}

// Each believed move is 99, too small to judge by. The last registration is replaced every time,
// so the moves do not add up: 100 to 298 is 198 in total and still counts as no flat read.
TEST(AutoscrollCoreRegistration, SmallBelievedMovesChangeNothingButTheLastRegistration)
{
    AutoscrollCore core = AutoscrollCore::init(Rect(0, 100, 800, 600), std::nullopt);
    core.noteReading(50, 100);
    core.noteReading(50, 199);
    core.noteReading(50, 298);
    EXPECT_EQ(core.flatReads, 0);
    EXPECT_FALSE(core.isPinned());
    // noteReading takes the measured offset first and the believed one second; Registration holds
    // them the other way round.
    EXPECT_EQ(core.lastRegistration, (AutoscrollCore::Registration { 298, 50 }));
}

TEST(AutoscrollCoreRegistration, BackwardFlatReadsPinBackwardAndAFarShiftReleases)
{
    AutoscrollCore core = AutoscrollCore::init(Rect(0, 100, 800, 600), std::nullopt);
    core.noteReading(-40, -100);
    core.noteReading(-30, -200); // within 12
    // The believed moves of 100 are just large enough. The measured offset shifts by 10 and then
    // by 12, and a shift of 12 still counts as flat, so this is the second flat read and pins at
    // the latest reading, -42.
    core.noteReading(-42, -300);
    ASSERT_TRUE(core.isPinned());
    EXPECT_EQ(core.pinned, (AutoscrollCore::Pin { -42, -1 }));
    EXPECT_EQ(core.offset(), -42);

    core.noteReading(-20, -400);
    EXPECT_TRUE(core.isPinned()) << "22 from the pin is not enough";
    EXPECT_EQ(core.offset(), -42);
    // -17 is 25 away from the pin at -42, which releases it. The offset then follows the reading,
    // not the believed -400.
    core.noteReading(-17, -400);
    EXPECT_FALSE(core.isPinned());
    EXPECT_EQ(core.flatReads, 0);
    EXPECT_EQ(core.offset(), -17);
    EXPECT_EQ(core.lastRegistration, (AutoscrollCore::Registration { -400, -17 }));
}

// --- Strip measurements -----------------------------------------------------------------------

TEST(AutoscrollCoreMeasurement, MeasuresTheGainAndCorrectsTheOffset)
{
    struct Case {
        const char* what;
        bool measuredBefore;
        double measured;
        double posted;
        double counted;
        double gain;
        bool gainMeasured;
    };
    const Case cases[] = {
        { "first measurement", false, 20, 40, 40, 0.5, true },
        { "averaged with a measured gain", true, 40, 40, 20, 0.75, true },
        { "15 posted is too little", false, 10, 15, 15, 1, false },
        { "-15 posted is too little", true, -10, -15, -15, 0.5, true },
        { "16 posted is enough", false, 8, 16, 16, 0.5, true },
        { "ratio -0.3 is noise", false, -12, 40, 40, 1, false },
        { "ratio -0.25 is clamped to 0", false, -10, 40, 40, 0, true },
        { "ratio 2 is clamped to 1.25", false, 80, 40, 40, 1.25, true },
        { "ratio 2 averaged in", true, 80, 40, 40, 0.875, true },
        { "backward scroll", false, -30, -40, -40, 0.75, true },
    };
    for (const Case& c : cases) {
        AutoscrollCore core = AutoscrollCore::init(Rect(0, 100, 800, 600), std::nullopt);
        core.tracker.offset = 100;
        core.tracker.offsetAtLastMove = 90;
        if (c.measuredBefore) {
            core.gain = 0.5;
            core.gainMeasured = true;
        }
        core.noteMeasured(c.measured, c.posted, c.counted);
        EXPECT_DOUBLE_EQ(core.gain, c.gain) << c.what;
        EXPECT_EQ(core.gainMeasured, c.gainMeasured) << c.what;
        // The correction applies even when the gain is refused: 10 measured against 15 counted
        // moves the offset from 100 to 95.
        EXPECT_DOUBLE_EQ(core.offset(), 100 + c.measured - c.counted) << c.what;
        // The offset of the last move shifts by the same amount, so a later stall falls back to a
        // corrected value.
        EXPECT_DOUBLE_EQ(core.tracker.offsetAtLastMove, 90 + c.measured - c.counted) << c.what;
    }
}

// --- The anchor -------------------------------------------------------------------------------

TEST(ContentAnchorTest, FollowsTheContent)
{
    // The anchor moves against the offset: at 120 its y is 500 - 120 = 380. The rectangle spans
    // the moved anchor and the given point, whichever lies further up or left, so a point at y 300
    // gives height 80 and one at y 400 gives 20.
    const ContentAnchor anchor { Point { 200, 500 } };
    EXPECT_EQ(anchor.point(0), (Point { 200, 500 }));
    EXPECT_EQ(anchor.point(120), (Point { 200, 380 }));
    EXPECT_EQ(anchor.rect(Point { 300, 600 }, 0), Rect(200, 500, 100, 100));
    EXPECT_EQ(anchor.rect(Point { 100, 300 }, 120), Rect(100, 300, 100, 80));
    EXPECT_EQ(anchor.rect(Point { 100, 400 }, 120), Rect(100, 380, 100, 20));
}

} // namespace
} // namespace plim
