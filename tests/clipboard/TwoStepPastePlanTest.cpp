/*
 * Checks the state machine that pastes in two steps: armed, countdown, restoring and back to idle.
 * Each event gets the current change count, process or time as plain arguments and returns an
 * action for the caller to carry out, so the tests need no clock or pasteboard. One table covers
 * events, another covers `tick`, and a last test runs a whole sequence. The stages carry the
 * change count, so a changed clipboard ends the sequence.
 */
#include "clipboard/TwoStepPastePlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace plim {
namespace {

using Plan = TwoStepPastePlan;
using Stage = Plan::Stage;
using Action = Plan::Action;
using Modifiers = Plan::Modifiers;

constexpr Modifiers command { Modifiers::command };

// Sets the fields directly instead of calling `arm`, so a test can start in any stage and the
// delay isn't clamped.
Plan planAt(Stage stage, double delay = 0.3)
{
    Plan plan;
    plan.stage = stage;
    plan.delay = delay;
    return plan;
}

// Gives failed comparisons a readable stage with its values. `Idle` has no branch of its own and
// is what remains when the others don't match.
std::string describe(const Stage& stage)
{
    if (const auto* s = std::get_if<Plan::Armed>(&stage)) {
        return "armed(" + std::to_string(s->changeCount) + ", " + std::to_string(s->since) + ")";
    }
    if (const auto* s = std::get_if<Plan::Countdown>(&stage)) {
        return "countdown(" + std::to_string(s->changeCount) + ", " + std::to_string(s->since) + ", "
            + std::to_string(s->pid) + ")";
    }
    if (const auto* s = std::get_if<Plan::Restoring>(&stage)) {
        return "restoring(" + std::to_string(s->changeCount) + ")";
    }
    return "idle";
}

// Finite delays are held between 0.1 and 2.0: 2.5 becomes 2.0 and -3 becomes 0.1. Values that
// aren't finite take the default 0.3 instead, so minus infinity gives 0.3 and not the lower bound.
TEST(TwoStepPastePlan, ArmingClampsTheDelay)
{
    const std::pair<double, double> cases[] = {
        { 0.05, 0.1 },
        { 0.1, 0.1 },
        { 1.0, 1.0 },
        { 2.5, 2.0 },
        { -3, 0.1 },
        { std::numeric_limits<double>::infinity(), 0.3 },
        { -std::numeric_limits<double>::infinity(), 0.3 },
        { std::numeric_limits<double>::quiet_NaN(), 0.3 },
    };
    for (const auto& [requested, expected] : cases) {
        // Starting from a countdown with other values shows that arming replaces a sequence
        // already under way, leaving nothing of its count or time.
        Plan plan = planAt(Plan::Countdown { 1, 2, 3 });
        plan.arm(7, 100, requested);
        EXPECT_EQ(plan.delay, expected) << "requested " << requested;
        EXPECT_EQ(plan.stage, Stage(Plan::Armed { 7, 100 }));
    }
}

TEST(TwoStepPastePlan, ANewPlanIsIdleAndResetKeepsTheDelay)
{
    Plan plan;
    // The alternative is wrapped in `Stage` because a variant compares only with another variant
    // of the same type.
    EXPECT_EQ(plan.stage, Stage(Plan::Idle {}));
    EXPECT_EQ(plan.delay, 0.3);
    EXPECT_FALSE(plan.isActive());
    plan.arm(1, 0, 1.7);
    EXPECT_TRUE(plan.isActive());
    EXPECT_TRUE(plan.isArmed());
    plan.reset();
    EXPECT_FALSE(plan.isActive());
    EXPECT_EQ(plan.delay, 1.7);
}

// One row: the stage before, a single call on the plan, then the stage and action expected from
// it.
struct EventCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    Stage before;
    std::function<Action(Plan&)> event;
    Stage after;
    Action action;
};

class Guards : public ::testing::TestWithParam<EventCase> { };

TEST_P(Guards, MoveAsTheTableSays)
{
    const EventCase& c = GetParam();
    // 0.7 differs from the default 0.3, so a `StartCountdown` of 0.7 proves that the plan's own
    // delay was used. The last check shows that the event left it alone.
    Plan plan = planAt(c.before, 0.7);
    const Action action = c.event(plan);
    EXPECT_EQ(plan.stage, c.after) << "got " << describe(plan.stage);
    EXPECT_EQ(action, c.action);
    EXPECT_EQ(plan.delay, 0.7);
}

// Armed at count 7 and time 100. The time limit is 300 after arming and inclusive: 400 is still in
// time, 400.001 is too late.
const Stage armed7 = Plan::Armed { 7, 100 };
// Keeps the arming time 100 rather than the time of the paste, so starting the countdown doesn't
// extend the limit. It adds process 42, which must still be the one given when the countdown ends.
const Stage countdown42 = Plan::Countdown { 7, 100, 42 };
const Stage restoring9 = Plan::Restoring { 9 };
const Stage idle = Plan::Idle {};

// `pasteKeyDown` takes the key, modifiers, repeat flag, change count, process and time. Rows for
// events that don't fit the stage mostly pass a count that differs from the stored one, so a
// method that compared counts before checking the stage would wrongly drop to idle and fail.
INSTANTIATE_TEST_SUITE_P(Table, Guards,
    ::testing::Values(
        // armed: a plain Ctrl+V at the same count, in time, with a process
        EventCase { "keyStartsCountdown", armed7,
            [](Plan& p) { return p.pasteKeyDown(9, command, false, 7, 42, 400); }, countdown42,
            Plan::StartCountdown { 0.7 } },
        EventCase { "keyJustTooLate", armed7,
            [](Plan& p) { return p.pasteKeyDown(9, command, false, 7, 42, 400.001); }, idle,
            Plan::NoAction {} },
        EventCase { "keyOtherCount", armed7,
            [](Plan& p) { return p.pasteKeyDown(9, command, false, 8, 42, 101); }, idle, Plan::NoAction {} },
        EventCase { "keyNoProcess", armed7,
            [](Plan& p) { return p.pasteKeyDown(9, command, false, 7, std::nullopt, 101); }, idle,
            Plan::NoAction {} },
        // armed: keys that are not a plain Ctrl+V leave it armed
        EventCase { "keyWithShift", armed7,
            [](Plan& p) {
                // The count matches here, so ignoring the extra Shift would start the countdown.
                // The other ignored keys pass count 8, which would end the sequence if the count
                // were checked before the key.
                return p.pasteKeyDown(
                    9, Modifiers { Modifiers::command | Modifiers::shift }, false, 7, 42, 101);
            },
            armed7, Plan::NoAction {} },
        EventCase { "keyWithoutCommand", armed7,
            [](Plan& p) { return p.pasteKeyDown(9, Modifiers { 0 }, false, 8, 42, 101); }, armed7,
            Plan::NoAction {} },
        EventCase { "keyWithControl", armed7,
            [](Plan& p) { return p.pasteKeyDown(9, Modifiers { Modifiers::control }, false, 8, 42, 101); },
            armed7, Plan::NoAction {} },
        EventCase { "keyRepeat", armed7, [](Plan& p) { return p.pasteKeyDown(9, command, true, 8, 42, 101); },
            armed7, Plan::NoAction {} },
        EventCase { "otherKey", armed7, [](Plan& p) { return p.pasteKeyDown(8, command, false, 8, 42, 101); },
            armed7, Plan::NoAction {} },
        // armed: our own first paste
        EventCase { "sentStartsCountdown", armed7, [](Plan& p) { return p.pasteSent(7, 42, 400); },
            countdown42, Plan::StartCountdown { 0.7 } },
        EventCase { "sentOtherCount", armed7, [](Plan& p) { return p.pasteSent(6, 42, 101); }, idle,
            Plan::NoAction {} },
        EventCase { "sentNoProcess", armed7, [](Plan& p) { return p.pasteSent(7, std::nullopt, 101); }, idle,
            Plan::NoAction {} },
        EventCase {
            "sentTooLate", armed7, [](Plan& p) { return p.pasteSent(7, 42, 401); }, idle, Plan::NoAction {} },
        // countdown: the clock still runs from arming
        EventCase { "elapsedPastes", countdown42, [](Plan& p) { return p.countdownElapsed(7, 42, 400); },
            countdown42, Plan::PasteImage {} },
        EventCase { "elapsedOtherProcess", countdown42,
            [](Plan& p) { return p.countdownElapsed(7, 43, 101); }, idle, Plan::NoAction {} },
        EventCase { "elapsedNoProcess", countdown42,
            [](Plan& p) { return p.countdownElapsed(7, std::nullopt, 101); }, idle, Plan::NoAction {} },
        EventCase { "elapsedOtherCount", countdown42, [](Plan& p) { return p.countdownElapsed(8, 42, 101); },
            idle, Plan::NoAction {} },
        EventCase { "elapsedTooLate", countdown42, [](Plan& p) { return p.countdownElapsed(7, 42, 400.5); },
            idle, Plan::NoAction {} },
        EventCase { "pictureWritten", countdown42, [](Plan& p) { return p.pictureWritten(9); }, restoring9,
            Plan::RestoreAfter { 0.5 } },
        // restoring
        EventCase { "restoreSameCount", restoring9, [](Plan& p) { return p.restoreDue(9); }, idle,
            Plan::RestoreFullPlim {} },
        EventCase { "restoreOtherCount", restoring9, [](Plan& p) { return p.restoreDue(10); }, idle,
            Plan::NoAction {} },
        // events that do not apply to the stage change nothing
        EventCase { "pictureWhileArmed", armed7, [](Plan& p) { return p.pictureWritten(9); }, armed7,
            Plan::NoAction {} },
        EventCase {
            "restoreWhileArmed", armed7, [](Plan& p) { return p.restoreDue(7); }, armed7, Plan::NoAction {} },
        EventCase { "keyInCountdown", countdown42,
            [](Plan& p) { return p.pasteKeyDown(9, command, false, 8, 42, 101); }, countdown42,
            Plan::NoAction {} },
        EventCase { "sentInCountdown", countdown42, [](Plan& p) { return p.pasteSent(8, 42, 101); },
            countdown42, Plan::NoAction {} },
        EventCase { "elapsedWhileArmed", armed7, [](Plan& p) { return p.countdownElapsed(8, 42, 101); },
            armed7, Plan::NoAction {} },
        EventCase { "pictureWhileRestoring", restoring9, [](Plan& p) { return p.pictureWritten(11); },
            restoring9, Plan::NoAction {} },
        EventCase { "keyWhileIdle", idle,
            [](Plan& p) { return p.pasteKeyDown(9, command, false, 7, 42, 101); }, idle, Plan::NoAction {} },
        EventCase {
            "restoreWhileIdle", idle, [](Plan& p) { return p.restoreDue(7); }, idle, Plan::NoAction {} }),
    [](const auto& info) { return std::string(info.param.name); });

// One row for `tick`, which is given only the current change count and time and may end a sequence
// without any paste event.
struct TickCase {
    const char* name;
    Stage before;
    std::int64_t changeCount;
    double now;
    Stage after;
};

class Ticks : public ::testing::TestWithParam<TickCase> { };

TEST_P(Ticks, DropTheSequenceOnlyWhenTheTableSays)
{
    const TickCase& c = GetParam();
    Plan plan = planAt(c.before);
    plan.tick(c.changeCount, c.now);
    EXPECT_EQ(plan.stage, c.after) << "got " << describe(plan.stage);
}

INSTANTIATE_TEST_SUITE_P(Table, Ticks,
    ::testing::Values(TickCase { "armedInTime", armed7, 7, 400, armed7 },
        TickCase { "armedExpired", armed7, 7, 400.01, idle },
        TickCase { "armedOtherCount", armed7, 8, 101, idle },
        TickCase { "countdownInTime", countdown42, 7, 300, countdown42 },
        TickCase { "countdownExpired", countdown42, 7, 401, idle },
        TickCase { "countdownOtherCount", countdown42, 6, 101, idle },
        TickCase { "restoringNeverExpiresByTime", restoring9, 9, 1e9, restoring9 },
        TickCase { "restoringOtherCount", restoring9, 10, 101, idle }, TickCase { "idle", idle, 1, 1, idle }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TwoStepPastePlan, AWholeSequenceRunsFromArmingToRestore)
{
    Plan plan;
    // 0.25 lies inside the allowed range, so it comes back unchanged in the `StartCountdown`
    // action below.
    plan.arm(20, 50, 0.25);
    EXPECT_EQ(plan.pasteKeyDown(9, command, false, 20, 77, 51), Action(Plan::StartCountdown { 0.25 }));
    plan.tick(20, 51.1);
    // The key came at 51, so 51.25 is when the delay runs out. `PasteImage` leaves the plan in its
    // countdown until the picture is reported as written.
    EXPECT_EQ(plan.countdownElapsed(20, 77, 51.25), Action(Plan::PasteImage {}));
    // Writing the picture moves the count from 20 to 21, and the plan now guards 21. This call has
    // to come before a tick that sees 21, or the countdown would be dropped for a changed count.
    // The wait of 0.5 doesn't depend on the plan's delay.
    EXPECT_EQ(plan.pictureWritten(21), Action(Plan::RestoreAfter { 0.5 }));
    plan.tick(21, 51.5);
    // The count is still 21, so nobody has copied anything since and restoring won't overwrite
    // newer content. The plan is idle afterwards.
    EXPECT_EQ(plan.restoreDue(21), Action(Plan::RestoreFullPlim {}));
    EXPECT_FALSE(plan.isActive());
}

} // namespace
} // namespace plim
