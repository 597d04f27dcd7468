/*
 * Checks the rules of a guide that leads the user through two permissions. Every call gets what it
 * needs as arguments: the state, the missing and skipped permissions and, for hints, the times. A
 * state is either a step for one permission, with a flag for whether it is granted, or done. The
 * tests follow the guide from its first step through grants, hints and moving on, and then check
 * the need for a restart and the place of its panel on the screen.
 */
#include "security/PermissionGuideFlow.h"

#include "PrintSecurity.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Flow = PermissionGuideFlow;
using State = Flow::State;
using Step = Flow::Step;
using Done = Flow::Done;

constexpr Permission ax = Permission::accessibility;
constexpr Permission sr = Permission::screenRecording;
// These sets stand for missing as well as for skipped permissions; as the missing set, none means
// that everything is granted.
const PermissionSet none {};
const PermissionSet both { ax, sr };
const PermissionSet onlyAx { ax };
const PermissionSet onlySr { sr };

TEST(PermissionGuideFlow, InitialStatePrefersAMissingRequestedPermission)
{
    EXPECT_EQ(Flow::initialState(sr, both), State(Step { sr, false }));
    // Without a request the first missing permission in order is taken, accessibility before
    // screen recording.
    EXPECT_EQ(Flow::initialState(std::nullopt, both), State(Step { ax, false }));
    EXPECT_EQ(Flow::initialState(ax, onlySr), State(Step { sr, false })); // requested but granted
    EXPECT_EQ(Flow::initialState(sr, none), State(Done {}));
    EXPECT_EQ(Flow::initialState(std::nullopt, none), State(Done {}));
}

struct RefreshCase {
    // Becomes part of the test's name, so it must be unique and consist of letters and digits.
    const char* name;
    State state;
    PermissionSet missing;
    PermissionSet skipped;
    State expected;
};

class Refreshed : public ::testing::TestWithParam<RefreshCase> { };

TEST_P(Refreshed, FollowsTheMissingSet)
{
    const RefreshCase& c = GetParam();
    EXPECT_EQ(Flow::refreshed(c.state, c.missing, c.skipped), c.expected);
}

// In these cases a refresh only changes the flag of a step and never leaves it; moving on is left
// to advance. Done goes back to a step when a permission is missing and not skipped, but for
// accessibility a skip does not count.
INSTANTIATE_TEST_SUITE_P(Cases, Refreshed,
    ::testing::Values(
        RefreshCase { "stepBecomesGranted", Step { ax, false }, onlySr, none, Step { ax, true } },
        RefreshCase { "stepStaysUngranted", Step { ax, false }, both, none, Step { ax, false } },
        // A grant that is withdrawn again shows on the same step.
        RefreshCase { "grantedStepLosesItsGrant", Step { sr, true }, onlySr, none, Step { sr, false } },
        RefreshCase { "doneStaysWithSkippedScreenRecording", Done {}, onlySr, onlySr, Done {} },
        RefreshCase {
            "doneReturnsForRevokedAccessibilityEvenIfSkipped", Done {}, onlyAx, onlyAx, Step { ax, false } },
        RefreshCase { "doneReturnsToFirstMissingInOrder", Done {}, both, none, Step { ax, false } },
        RefreshCase { "doneSkipsScreenRecordingForAccessibility", Done {}, both, onlySr, Step { ax, false } },
        RefreshCase { "doneWithNothingMissing", Done {}, none, none, Done {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionGuideFlow, AdvanceGoesToTheNextMissingUnskippedPermission)
{
    // The arguments are the finished permission, the missing set and the skipped set. The finished
    // one is passed over even if it is still in the missing set.
    EXPECT_EQ(Flow::advance(ax, both, none), State(Step { sr, false }));
    EXPECT_EQ(Flow::advance(ax, both, onlySr), State(Done {}));
    EXPECT_EQ(Flow::advance(sr, both, onlySr), State(Step { ax, false })); // order starts over
    EXPECT_EQ(Flow::advance(sr, onlySr, none), State(Done {})); // never the finished one again

    // Only a granted step moves on; an ungranted step and done come back unchanged.
    EXPECT_EQ(Flow::advanceState(Step { ax, true }, both, none), State(Step { sr, false }));
    EXPECT_EQ(Flow::advanceState(Step { ax, false }, both, none), State(Step { ax, false }));
    EXPECT_EQ(Flow::advanceState(Done {}, both, none), State(Done {}));
}

struct GuideHintCase {
    double secondsInStep;
    Flow::Instruction expected;
};

class HintOverTime : public ::testing::TestWithParam<GuideHintCase> { };

TEST_P(HintOverTime, ChangesAtFourAndFifteenSeconds)
{
    const Date entered { 1'000'000 };
    const Date now = entered.addingSeconds(GetParam().secondsInStep);
    EXPECT_EQ(Flow::instruction(Step { ax, false }, both, none, entered, now), GetParam().expected);
}

// Each limit belongs to the later hint: Drag before 4 s, TurnOn from 4 s, Restart from 15 s. A
// negative time, as after the clock was set back, counts as the start of the step.
INSTANTIATE_TEST_SUITE_P(Times, HintOverTime,
    ::testing::Values(GuideHintCase { -1, Flow::Drag {} }, GuideHintCase { 0, Flow::Drag {} },
        GuideHintCase { 3.99, Flow::Drag {} }, GuideHintCase { 4, Flow::TurnOn {} },
        GuideHintCase { 14.99, Flow::TurnOn {} }, GuideHintCase { 15, Flow::Restart {} },
        GuideHintCase { 600, Flow::Restart {} }));

TEST(PermissionGuideFlow, InstructionOfAGrantedStepSaysWhereTheGuideGoes)
{
    // Both times are equal because a granted step's hint does not depend on them here. GrantedNext
    // names the permission that follows; if that one is skipped or nothing is missing, plain
    // Granted is shown.
    const Date t { 1'000'000 };
    EXPECT_EQ(Flow::instruction(Step { ax, true }, onlySr, none, t, t),
        Flow::Instruction(Flow::GrantedNext { sr }));
    EXPECT_EQ(Flow::instruction(Step { ax, true }, none, none, t, t), Flow::Instruction(Flow::Granted {}));
    EXPECT_EQ(
        Flow::instruction(Step { ax, true }, onlySr, onlySr, t, t), Flow::Instruction(Flow::Granted {}));
    EXPECT_EQ(Flow::instruction(Done {}, both, none, t, t), std::nullopt);
}

TEST(PermissionGuideFlow, NextInstructionChangeIsTheNextThreshold)
{
    const Date entered { 1'000'000 };
    const State ungranted = Step { sr, false };
    EXPECT_EQ(
        Flow::nextInstructionChange(ungranted, entered, entered.addingSeconds(2)), entered.addingSeconds(4));
    // The answer lies strictly after now: at exactly 4 s it is 15 s, not 4 s again, so a timer set
    // from it moves forward. From 15 s on there is nothing left to wait for.
    EXPECT_EQ(
        Flow::nextInstructionChange(ungranted, entered, entered.addingSeconds(4)), entered.addingSeconds(15));
    EXPECT_EQ(Flow::nextInstructionChange(ungranted, entered, entered.addingSeconds(15)), std::nullopt);
    EXPECT_EQ(Flow::nextInstructionChange(Step { sr, true }, entered, entered), std::nullopt);
    EXPECT_EQ(Flow::nextInstructionChange(Done {}, entered, entered), std::nullopt);
}

// A switch whose every change the desktop announces is known to be off: its one hint stays,
// with no change ever scheduled, however long the step lasts.
TEST(PermissionGuideFlow, AnAnnouncedPermissionKeepsItsOneHint)
{
    const Date entered { 1'000'000 };
    const auto announced = Flow::Awareness::announced;
    // Without the announcement these times would give Drag, TurnOn, Restart and Restart.
    for (const double seconds : { 0.0, 4.1, 15.0, 600.0 }) {
        const Date now = entered.addingSeconds(seconds);
        EXPECT_EQ(Flow::instruction(Step { ax, false }, both, none, entered, now, announced),
            Flow::Instruction(Flow::Drag {}))
            << seconds;
        EXPECT_EQ(Flow::nextInstructionChange(Step { ax, false }, entered, now, announced), std::nullopt) << seconds;
    }
    // A grant still leads on.
    EXPECT_EQ(Flow::instruction(Step { ax, true }, onlySr, none, entered, entered, announced),
        Flow::Instruction(Flow::GrantedNext { sr }));
}

TEST(PermissionGuideFlow, RestartIsNeededOnlyForAScreenRecordingGrantedWhileOpen)
{
    // With the flag false, a restart is needed as soon as screen recording is no longer missing,
    // whether or not accessibility still is. With the flag true, the same empty set needs none.
    EXPECT_TRUE(Flow::needsRestart(false, onlyAx));
    EXPECT_TRUE(Flow::needsRestart(false, none));
    EXPECT_FALSE(Flow::needsRestart(false, onlySr));
    EXPECT_FALSE(Flow::needsRestart(true, none));
}

struct PlacementCase {
    const char* name;
    Size panel;
    // Without a window to dock to, the panel takes the fallback place on the visible area.
    std::optional<Rect> window;
    Rect visible;
    Flow::Placement expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase> { };

TEST_P(Placement, DocksAndStaysOnScreen)
{
    const PlacementCase& c = GetParam();
    const Flow::Placement placement = Flow::placement(c.panel, c.window, c.visible);
    EXPECT_EQ(placement.frame, c.expected.frame);
    EXPECT_EQ(placement.dock, c.expected.dock);
}

const Rect screen(0, 0, 1440, 875);

// The origin is at the bottom left. Inside a window the panel sits 10 from the right and bottom
// edges: x = 100 + 800 - 300 - 10 = 590, y = 100 + 10 = 110. The fallback is centred, 24 above the
// bottom: x = (1440 - 300) / 2 = 570. The result is then kept on the screen: past the top right,
// 1490 and 910 become 1140 and 675. A panel larger than the screen keeps its size and starts at
// the screen's lower left corner, (10, 20).
INSTANTIATE_TEST_SUITE_P(Cases, Placement,
    ::testing::Values(PlacementCase { "insideTheWindow", { 300, 200 }, Rect(100, 100, 800, 600), screen,
                          { Rect(590, 110, 300, 200), Flow::Dock::inside } },
        PlacementCase { "fallbackAtTheBottomCentre", { 300, 200 }, std::nullopt, screen,
            { Rect(570, 24, 300, 200), Flow::Dock::fallback } },
        // A window hanging off the left and bottom edges: the panel is moved in, the dock stays.
        PlacementCase { "windowOffScreenIsClamped", { 300, 200 }, Rect(-500, -300, 400, 300), screen,
            { Rect(0, 0, 300, 200), Flow::Dock::inside } },
        PlacementCase { "windowPastTheTopRight", { 300, 200 }, Rect(1400, 900, 400, 300), screen,
            { Rect(1140, 675, 300, 200), Flow::Dock::inside } },
        PlacementCase { "panelWiderAndTallerThanTheScreen", { 2000, 1000 }, std::nullopt,
            Rect(10, 20, 1440, 875), { Rect(10, 20, 2000, 1000), Flow::Dock::fallback } },
        PlacementCase { "secondScreenWithOffsetOrigin", { 300, 200 }, std::nullopt,
            Rect(1440, 100, 1000, 700), { Rect(1790, 124, 300, 200), Flow::Dock::fallback } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionGuideFlow, FlippedFrameTurnsTopLeftIntoBottomLeftOrigin)
{
    // The height is subtracted too, because the origin moves to the opposite edge of the frame:
    // 900 - 20 - 50 = 830. Flipping twice gives the first frame back, and a frame of full height
    // stays as it is.
    EXPECT_EQ(Flow::flippedFrame(Rect(10, 20, 100, 50), 900), Rect(10, 830, 100, 50));
    EXPECT_EQ(Flow::flippedFrame(Rect(0, 0, 1440, 900), 900), Rect(0, 0, 1440, 900));
}

} // namespace
} // namespace plim
