/*
 * Checks how a tracker turns successive frames of one element into a scroll offset. Each
 * observation compares the new frame with the last and adds up what was posted, counted and
 * measured; once the measured sum has agreed with the posted one often enough, the tracker is
 * trusted. A trusted tracker that stops moving falls back to its last measured position. The tests
 * set the tracker's public fields by hand to start in the middle of such a run, so the fields must
 * fit together as observations would have left them.
 */
#include "capture/scrolling/ScrollTracker.h"

#include <gtest/gtest.h>

#include <limits>

namespace plim {
namespace {

TEST(ScrollTrackerReading, TellsUsableReadingsFromBlindOnes)
{
    const Rect last(100, 400, 300, 20);
    struct Case {
        const char* what;
        std::optional<Rect> frame;
        double posted;
        std::optional<double> measured;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The movement is the old top less the new one, so content going up is positive: 400 - 386 =
    // 14. A jump may reach four times the step whatever its sign, 192 for 48 but not 193. Small
    // steps are allowed more than that: 80 passes after a step of 14, where four steps would be
    // 56.
    const Case cases[] = {
        { "moved up 14", Rect(100, 386, 300, 20), 14, 14 },
        { "moved down 14", Rect(100, 414, 300, 20), 14, -14 },
        { "still", Rect(100, 400, 300, 20), 14, 0 },
        { "height within 2", Rect(100, 390, 300, 22), 14, 10 },
        { "height off by 3", Rect(100, 390, 300, 23), 14, std::nullopt },
        { "jump of 80 on a small step", Rect(100, 320, 300, 20), 14, 80 },
        { "jump of 200 on a 14 step", Rect(100, 200, 300, 20), 14, std::nullopt },
        { "jump of 190 on a 48 step", Rect(100, 210, 300, 20), 48, 190 },
        { "jump of 192 on a 48 step", Rect(100, 208, 300, 20), 48, 192 },
        { "jump of 193 on a -48 step", Rect(100, 207, 300, 20), -48, std::nullopt },
        { "no frame", std::nullopt, 14, std::nullopt },
        { "frame at infinity", Rect(100, inf, 300, 20), 14, std::nullopt },
    };
    for (const Case& c : cases) {
        ScrollTracker tracker = ScrollTracker::init(last);
        // Starts above zero to show that a reading adds to the sum, 5 + 14 = 19, and that a blind
        // one leaves it at 5.
        tracker.measuredSince = 5;
        // With no counted amount given, the posted one stands in for it and moves the offset.
        EXPECT_EQ(tracker.observe(c.frame, std::nullopt, c.posted), c.measured) << c.what;
        EXPECT_EQ(tracker.lastFrame, c.frame) << c.what << ": the new frame is kept either way";
        EXPECT_EQ(tracker.blindTicks, c.measured ? 0 : 1) << c.what;
        EXPECT_DOUBLE_EQ(tracker.measuredSince, 5 + c.measured.value_or(0)) << c.what;
        EXPECT_DOUBLE_EQ(tracker.postedSince, c.posted) << c.what;
        EXPECT_DOUBLE_EQ(tracker.offset, c.posted) << c.what << ": an untrusted tracker counts the step";
    }
}

TEST(ScrollTrackerReading, NoPreviousFrameIsBlind)
{
    ScrollTracker tracker = ScrollTracker::init(std::nullopt);
    EXPECT_EQ(tracker.observe(Rect(0, 0, 10, 10), 7, 14), std::nullopt);
    EXPECT_EQ(tracker.blindTicks, 1);
    EXPECT_EQ(tracker.offset, 7) << "the counted amount moves the offset, not the posted one";
    // The blind reading before this one still left its frame behind, so this one has something to
    // compare with: 0 - (-14) = 14.
    EXPECT_EQ(tracker.observe(Rect(0, -14, 10, 10), 7, 14), 14);
}

// A trusted tracker at rest: each reading below moves by `dy` after a step of 14.
TEST(ScrollTrackerReading, TrustedStallFallsBackToTheLastMovement)
{
    ScrollTracker tracker = ScrollTracker::init(Rect(0, 500, 10, 10));
    tracker.trusted = true;
    // The lead is how far the offset runs ahead of what was measured.
    tracker.offset = 200;
    tracker.lead = 14;
    double top = 500;
    const auto read = [&](double dy) {
        top -= dy;
        return tracker.observe(Rect(0, top, 10, 10), std::nullopt, 14);
    };
    read(14);
    EXPECT_EQ(tracker.offsetAtLastMove, 214);
    EXPECT_EQ(tracker.leadAtLastMove, 14);
    // The offset takes the whole step of 14 although the element moved 4, so the lead grows by 10,
    // from 14 to 24.
    read(4);
    EXPECT_EQ(tracker.offset, 228);
    EXPECT_EQ(tracker.lead, 24);
    read(0);
    read(0);
    EXPECT_FALSE(tracker.isStalled());
    EXPECT_EQ(tracker.offset, 256);
    // The third still reading in a row makes the stall; 0.4 is too little to count as movement.
    read(0.4);
    EXPECT_TRUE(tracker.isStalled());
    EXPECT_EQ(tracker.offset, 228 - 24) << "back to the last measured position";
    read(0);
    EXPECT_EQ(tracker.offset, 204);
    read(14);
    EXPECT_EQ(tracker.stalledTicks, 0);
    // Movement ends the stall, and counting goes on from the corrected 204, not from the 256
    // reached before it.
    EXPECT_EQ(tracker.offset, 218);
}

TEST(ScrollTrackerReading, StillReadingsWithoutAStepAreNoStall)
{
    ScrollTracker tracker = ScrollTracker::init(Rect(0, 500, 10, 10));
    // Four readings are more than the three that make a stall after posted steps.
    for (int i = 0; i < 4; ++i) {
        tracker.observe(Rect(0, 500, 10, 10), std::nullopt, 0);
    }
    EXPECT_EQ(tracker.stalledTicks, 0);
}

TEST(ScrollTrackerReading, BlindReadingCanCompleteTheAgreement)
{
    ScrollTracker tracker = ScrollTracker::init(std::nullopt);
    tracker.agreeing = 3;
    tracker.postedSince = 50;
    tracker.countedSince = 50;
    tracker.measuredSince = 60;
    tracker.offset = 40;
    // The missing frame adds nothing to the measured sum, but the step still brings posted to 64
    // and counted to 60, and the check runs on these sums. The offset takes the counted 10 and
    // becomes 50.
    EXPECT_EQ(tracker.observe(std::nullopt, 10, 14), std::nullopt);
    EXPECT_TRUE(tracker.trusted) << "64 posted, 60 measured: the fourth agreeing check";
    EXPECT_EQ(tracker.lead, 0) << "the offset ran ahead by what was counted (60), not by what was posted";
    EXPECT_EQ(tracker.offsetAtLastMove, 50);
    EXPECT_EQ(tracker.leadAtLastMove, 0);
    EXPECT_EQ(tracker.offset, 50);
}

TEST(ScrollTrackerReading, FailedAgreementStartsTheCountOver)
{
    ScrollTracker tracker = ScrollTracker::init(Rect(0, 500, 10, 10));
    tracker.agreeing = 2;
    tracker.postedSince = 56;
    tracker.measuredSince = 56;
    // The check compares running sums, not single steps: 66 of 70 is 94 % and agrees, while 66 of
    // 84 is just under 79 %.
    tracker.observe(Rect(0, 490, 10, 10), std::nullopt, 14); // 70 posted, 66 measured
    EXPECT_EQ(tracker.agreeing, 3);
    tracker.observe(Rect(0, 490, 10, 10), std::nullopt, 14); // 84 posted, 66 measured: under 80 %
    EXPECT_EQ(tracker.agreeing, 0);
    EXPECT_FALSE(tracker.trusted);
}

TEST(ScrollTrackerOperations, CorrectDistrustResetAdvanceRebase)
{
    ScrollTracker tracker;
    tracker.offset = 100;
    tracker.trusted = true;
    tracker.stalledTicks = 2;
    tracker.agreeing = 4;
    tracker.postedSince = 70;
    tracker.countedSince = 60;
    tracker.measuredSince = -30;
    tracker.offsetAtLastMove = 80;
    tracker.leadAtLastMove = 6;
    tracker.blindTicks = 3;

    // Each operation below works on its own copy, so all start from the same state.
    ScrollTracker corrected = tracker;
    corrected.correct();
    EXPECT_EQ(corrected.offset, 10) << "the counted 60 are replaced by the measured -30";
    EXPECT_FALSE(corrected.trusted);
    EXPECT_EQ(corrected.stalledTicks + corrected.agreeing, 0);
    EXPECT_EQ(corrected.postedSince, 0);
    EXPECT_EQ(corrected.measuredSince, 0);
    EXPECT_EQ(corrected.countedSince, 0);
    EXPECT_EQ(corrected.blindTicks, 3) << "blindness is not evidence that correct() clears";

    ScrollTracker reset = tracker;
    reset.reset(42);
    EXPECT_EQ(reset.offset, 42);
    EXPECT_EQ(reset.offsetAtLastMove, 42);
    EXPECT_EQ(reset.leadAtLastMove, 0);
    EXPECT_EQ(reset.stalledTicks, 0);
    EXPECT_TRUE(reset.trusted);

    ScrollTracker advanced = tracker;
    advanced.advance(-15);
    EXPECT_EQ(advanced.offset, 85);
    // The offset kept for a stall moves along, 80 - 15, so that a later fallback lands in the
    // shifted coordinates.
    EXPECT_EQ(advanced.offsetAtLastMove, 65);

    ScrollTracker rebased = tracker;
    rebased.rebase(Rect(1, 2, 3, 4));
    EXPECT_EQ(rebased.lastFrame, Rect(1, 2, 3, 4));
    EXPECT_EQ(rebased.blindTicks, 0);
    // Agreement reached with the old element says nothing about the new one, so trust has to be
    // earned again.
    EXPECT_FALSE(rebased.trusted);
    EXPECT_EQ(rebased.offset, 100) << "the offset survives a new element";
}

} // namespace
} // namespace plim
