/*
 * Drives the pointer aim controller with simulated input and a simulated clock, both reached
 * through AimTestBed, and checks what it reports, outlines and captions. Tables of cases cover the
 * sequences of modifiers, keys and clicks, and the caption for each kind of read; single tests
 * cover monitors, late keys, throttled reads, retries and key names. A test places elements in the
 * bed's targeting, arms the aim at a point and then moves the pointer or lets time pass. Since
 * work is put off to later turns, advance() has to come between an event and its delayed effect.
 * Many checks compare the targeting's read counter with a value taken just before.
 */
#include "app/support/AimTestSupport.h"

#include "app/foundation/AimModifier.h"
#include "app/foundation/AppSettings.h"
#include "effects/AimHighlight.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace plim {
namespace {

using test::AimTestBed;

// These combinations carry both the general flag and the flag of the side, since the left and
// right option keys must be told apart.
constexpr EventFlags heldLeftOption = AimTestBed::leftOption;
constexpr EventFlags heldRightOption = AimTestBed::rightOption;
// One general flag with both side flags: holding both keys counts as neither side alone, and
// interrupts an aim set to left option.
constexpr EventFlags bothOptions = EventFlag::alt | EventFlag::leftAlt | EventFlag::rightAlt;
// The names follow the AimModifier values, not the flags: command is the control flag, and control
// below is the super flag. A case for AimModifier::control therefore holds super.
constexpr EventFlags command = EventFlag::control | EventFlag::leftControl;
constexpr EventFlags control = EventFlag::super | EventFlag::leftSuper;
constexpr EventFlags shift = EventFlag::shift | EventFlag::leftShift;

// One thing the user does: a new set of held modifiers, a key, a click, or time passing.
struct AimStep {
    // Tells how value is to be read: as a set of flags, as a key code or as seconds. A click
    // carries no value.
    enum class Kind { flags, key, click, wait } kind;
    // One double serves all three readings. The flags and key codes are cast to it and back, which
    // is exact for whole numbers up to 2 to the 53rd.
    double value = 0;
};

// Gives the whole set of modifiers held from now on, not a change to it: hold(heldLeftOption |
// command) followed by hold(heldLeftOption) lets go of command only, and hold(0) lets go of
// everything.
AimStep hold(EventFlags flags)
{
    return AimStep { AimStep::Kind::flags, double(flags) };
}
// Moves the simulated clock, so a wait of 0.5 takes no real time and a margin of a millisecond
// around a delay is reliable.
AimStep wait(double seconds)
{
    return AimStep { AimStep::Kind::wait, seconds };
}
AimStep press(std::uint16_t code)
{
    return AimStep { AimStep::Kind::key, double(code) };
}
AimStep click()
{
    return AimStep { AimStep::Kind::click };
}

// A sequence of steps and the state it must end in. With both flags false the controller is either
// idle or still waiting to arm; no case expects both to be true.
struct ModifierCase {
    std::string name;
    AimModifier modifier;
    // The steps run without a pause unless a wait stands between them, so a trailing wait is what
    // gives a pending arming the chance to fire, also in the cases that expect none.
    std::vector<AimStep> steps;
    bool aiming;
    // An interruption outlasts its cause: after both options, going back to the left one alone
    // stays interrupted, and only hold(0) clears it.
    bool interrupted;
};

class AimModifierSequenceTest : public testing::TestWithParam<ModifierCase> { };

// The waits bracket the delays from both sides: one modifier arms between 0.099 and 0.101 s, a
// pair between 0.079 and 0.081 s. For a pair the time runs from the moment it is complete: option
// for 0.05 s, then option and command for 0.079 s, is 0.129 s in all and still not armed.
TEST_P(AimModifierSequenceTest, EndsInTheExpectedState)
{
    const ModifierCase& c = GetParam();
    AimTestBed bed;
    bed.targeting.addElement(Rect(100, 100, 200, 50), QStringLiteral("button"), QStringLiteral("OK"));
    // Set on a bed whose controller already listens, as this test calls no start() itself; the new
    // modifier has to count from the next event.
    bed.environment->settings().setAimModifier(c.modifier);
    // The pointer is put on the element before the first step, so that an arming finds something
    // to aim at.
    bed.moveTo(Point { 150, 120 });
    for (const AimStep& step : c.steps) {
        switch (step.kind) {
        case AimStep::Kind::flags:
            bed.flags(EventFlags(step.value));
            break;
        case AimStep::Kind::key:
            bed.key(std::uint16_t(step.value));
            break;
        case AimStep::Kind::click:
            bed.click();
            break;
        case AimStep::Kind::wait:
            bed.advance(step.value);
            break;
        }
    }
    // Only the end state is checked. A sequence that aims for a while and is then interrupted, as
    // with a click after 0.11 s, looks the same here as one that never armed.
    EXPECT_EQ(bed.aim->isAiming(), c.aiming);
    EXPECT_EQ(bed.aim->isInterrupted(), c.interrupted);
}

// Default aim keys: copy C (8), picture S (1), region R (15), paste V (9), comment N (45); A is 0.
INSTANTIATE_TEST_SUITE_P(Sequences, AimModifierSequenceTest,
    testing::Values(ModifierCase { "LeftOptionArmsAfterTheDelay", AimModifier::leftOption,
                        { hold(heldLeftOption), wait(0.101) }, true, false },
        ModifierCase { "LeftOptionNotYetArmedBeforeTheDelay", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.099) }, false, false },
        ModifierCase { "ShortTapArmsNothing", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.05), hold(0), wait(0.5) }, false, false },
        ModifierCase { "RightOptionNeverArmsLeftOption", AimModifier::leftOption,
            { hold(heldRightOption), wait(0.5) }, false, true },
        ModifierCase {
            "BothOptionsInterrupt", AimModifier::leftOption, { hold(bothOptions), wait(0.5) }, false, true },
        ModifierCase { "BothOptionsThenLeftStaysInterrupted", AimModifier::leftOption,
            { hold(bothOptions), hold(heldLeftOption), wait(0.5) }, false, true },
        ModifierCase { "ReleasingEverythingClearsTheInterruption", AimModifier::leftOption,
            { hold(bothOptions), hold(0), hold(heldLeftOption), wait(0.11) }, true, false },
        ModifierCase { "CommandDuringOptionInterrupts", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.2), hold(heldLeftOption | command), hold(heldLeftOption), wait(0.5) }, false,
            true },
        ModifierCase { "CommandThenFullReleaseArmsAgain", AimModifier::leftOption,
            { hold(heldLeftOption | command), hold(0), hold(heldLeftOption), wait(0.11) }, true, false },
        ModifierCase { "CapsLockDoesNotCount", AimModifier::leftOption,
            { hold(heldLeftOption | EventFlag::capsLock), wait(0.11) }, true, false },
        ModifierCase { "AnyKeyWhileArmingInterrupts", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.05), press(0), wait(0.5) }, false, true },
        ModifierCase { "AimLettersDoNotInterruptAiming", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.11), press(8), press(1), press(9), press(45) }, true, false },
        ModifierCase { "OtherLetterInterruptsAiming", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.11), press(0) }, false, true },
        ModifierCase { "ClickInterruptsAiming", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.11), click() }, false, true },
        ModifierCase { "KeyWithoutModifierOnlyResets", AimModifier::leftOption, { press(0) }, false, false },
        ModifierCase { "ReleaseEndsAiming", AimModifier::leftOption,
            { hold(heldLeftOption), wait(0.11), hold(0) }, false, false },
        ModifierCase { "RightOptionArmsRightOption", AimModifier::rightOption,
            { hold(heldRightOption), wait(0.101) }, true, false },
        ModifierCase { "LeftOptionNeverArmsRightOption", AimModifier::rightOption,
            { hold(heldLeftOption), wait(0.5) }, false, true },
        ModifierCase {
            "EitherOptionArmsOption", AimModifier::option, { hold(heldRightOption), wait(0.101) }, true, false },
        ModifierCase { "ControlArms", AimModifier::control, { hold(control), wait(0.101) }, true, false },
        ModifierCase { "ControlWithShiftInterrupts", AimModifier::control,
            { hold(control | shift), wait(0.5) }, false, true },
        ModifierCase { "OptionCommandArmsAfterTheShorterDelay", AimModifier::optionCommand,
            { hold(heldLeftOption), wait(0.05), hold(heldLeftOption | command), wait(0.081) }, true, false },
        ModifierCase { "OptionCommandNotBeforeItsDelay", AimModifier::optionCommand,
            { hold(heldLeftOption), wait(0.05), hold(heldLeftOption | command), wait(0.079) }, false, false },
        ModifierCase { "OneKeyOfTwoNeitherArmsNorInterrupts", AimModifier::optionCommand,
            { hold(heldLeftOption), wait(0.5) }, false, false },
        ModifierCase { "OptionCommandWithShiftInterrupts", AimModifier::optionCommand,
            { hold(heldLeftOption | command | shift), wait(0.5) }, false, true },
        ModifierCase { "ControlOptionArms", AimModifier::controlOption,
            { hold(control | heldLeftOption), wait(0.081) }, true, false },
        ModifierCase { "DroppingOneKeyOfTwoEndsAimingWithoutInterrupting", AimModifier::controlOption,
            { hold(control | heldLeftOption), wait(0.1), hold(control) }, false, false }),
    [](const testing::TestParamInfo<ModifierCase>& info) { return info.param.name; });

// Stopping in the middle of an aim has to undo all of it: the aiming state, the monitors and the
// highlight.
TEST(PointerAimControllerTest, AimingChangesAreReportedAndStopEndsAiming)
{
    AimTestBed bed;
    bed.targeting.addElement(Rect(100, 100, 200, 50), QStringLiteral("button"));
    bed.armAt(Point { 150, 120 });
    ASSERT_TRUE(bed.aim->isAiming());
    EXPECT_EQ(bed.aim->outlinedFrame(), Rect(100, 100, 200, 50));
    bed.aim->stop();
    EXPECT_FALSE(bed.aim->isAiming());
    // Exactly one report for each change: stop() itself reports the end, without waiting for the
    // modifier to be released.
    EXPECT_EQ(bed.aimingChanges, (std::vector<bool> { true, false }));
    // Counted both by the controller and by the event system, so a monitor the controller forgot
    // without removing it would still show in the two counts below.
    EXPECT_EQ(bed.aim->monitorCount(), 0u);
    EXPECT_EQ(bed.events().globalMonitorCount(), 0u);
    EXPECT_EQ(bed.events().localMonitorCount(), 0u);
    EXPECT_FALSE(bed.aim->highlight().isVisible());
}

// The bed's controller is started once more here. Monitors added on top of the earlier ones would
// raise the counts above four and one, and each event would then be handled twice.
TEST(PointerAimControllerTest, StartingTwiceDoesNotPileUpMonitorsAndLocalEventsPassThrough)
{
    AimTestBed bed;
    bed.aim->start();
    EXPECT_EQ(bed.events().globalMonitorCount(), 4u);
    EXPECT_EQ(bed.events().localMonitorCount(), 1u);
    bed.targeting.addElement(Rect(100, 100, 200, 50), QStringLiteral("button"));
    // Addressed to this application, so the event has to reach the controller through its single
    // local monitor; the aim must arm just as it does for keys typed elsewhere.
    bed.events().injectFlagsChanged(heldLeftOption, 58, sim::SimEventSystem::Addressee::thisApplication);
    bed.advance(0.11);
    EXPECT_TRUE(bed.aim->isAiming());
    // The result is the event as it comes out of the local monitor. It must still be there
    // although the same key interrupts the aim: the controller watches the key and does not
    // swallow it.
    const std::optional<InputEvent> delivered = bed.events().injectKey(
        0, KeyDirection::down, false, sim::SimEventSystem::Addressee::thisApplication);
    EXPECT_TRUE(delivered.has_value());
    EXPECT_FALSE(bed.aim->isAiming());
}

// A busy program gets the aim modifier and a key pressed after it in one go, the arming still
// pending. The events' own times tell whether the user waited for the aim or pressed a shortcut of
// the application.
TEST(PointerAimControllerTest, AKeyOfTheAimThatCameBeforeTheArmingIsTheAimsByTheEventsOwnTimes)
{
    struct Case {
        const char* name;
        AimKey key; // pressed; AimKey::comment stands for a key that is none of the aim's here
        // Seconds on the events' own clock; only the difference between the two times matters. No
        // value means that the desktop gave no time.
        std::optional<double> modifierAt;
        std::optional<double> keyAt;
        bool aiming;
        std::vector<AimKey> acted;
    };
    // With an arming delay of 0.1 s, 10.6 after 10.0 is a wait for the aim and 10.05 a shortcut.
    // The 10.1 case sits on the limit: as doubles, 10.1 - 10.0 comes out just below 0.1, while
    // 10.0 + 0.1 equals 10.1, so the form of the comparison decides it. If either time is missing
    // the key is not taken for the aim's.
    const std::vector<Case> cases {
        { "the region key 0.6 s after the modifier", AimKey::region, 10.0, 10.6, true, { AimKey::region } },
        { "the copy key just past the arming delay", AimKey::copy, 10.0, 10.1, true, { AimKey::copy } },
        { "the paste key after a long hold", AimKey::paste, 10.0, 13.0, true, { AimKey::paste } },
        { "the region key at once, an application's shortcut", AimKey::region, 10.0, 10.05, false, {} },
        { "a key that is not the aim's", AimKey::comment, 10.0, 10.6, false, {} },
        { "times the desktop does not give", AimKey::region, std::nullopt, std::nullopt, false, {} },
        { "the modifier's time unknown", AimKey::region, std::nullopt, 10.6, false, {} },
    };
    for (const Case& c : cases) {
        AimTestBed bed;
        bed.targeting.addElement(Rect(100, 100, 200, 50), QStringLiteral("text"));
        std::vector<AimKey> acted;
        // Called for an aim key that is accepted although the arming has not fired yet. For the
        // region key the handler passes the reported place back through anchorRegion(), as the
        // check of regionAnchor() below expects.
        bed.aim->onLateAimKey = [&](AimKey key, std::optional<Point> place, std::optional<double>) {
            acted.push_back(key);
            if (key == AimKey::region) {
                bed.aim->anchorRegion(place);
            }
        };
        bed.moveTo(Point { 150, 120 });
        const std::uint16_t code = c.key == AimKey::comment
            ? std::uint16_t(7) // X
            : std::uint16_t(bed.environment->settings().keyCode(c.key));
        // Built by hand because the cases need to set the timestamps themselves, or leave them
        // out.
        InputEvent modifier;
        modifier.type = InputEventType::flagsChanged;
        modifier.flags = heldLeftOption;
        modifier.keyCode = 58;
        modifier.timestamp = c.modifierAt;
        InputEvent key;
        key.type = InputEventType::keyDown;
        key.flags = heldLeftOption;
        key.keyCode = code;
        key.timestamp = c.keyAt;
        // Both events go in without an advance() between them, so the simulated clock stands still
        // and the arming timer cannot have fired. What differs between the cases is the key and
        // the timestamps.
        bed.events().inject(modifier);
        bed.events().inject(key);

        EXPECT_EQ(bed.aim->isAiming(), c.aiming) << c.name;
        // A key that is not accepted does not just pass by: it interrupts the hold, so the aim
        // cannot arm under an application's shortcut.
        EXPECT_EQ(bed.aim->isInterrupted(), !c.aiming) << c.name;
        EXPECT_EQ(acted, c.acted) << c.name;
        EXPECT_EQ(bed.aim->regionAnchor().has_value(), c.acted == std::vector<AimKey> { AimKey::region }) << c.name;
        // The arming that was pending does not come again later.
        bed.advance(0.2);
        // The 0.2 s is longer than the arming delay. A timer left pending would add a second true
        // after an accepted key, or a first one after a refused key.
        EXPECT_EQ(bed.aimingChanges, c.aiming ? std::vector<bool> { true } : std::vector<bool> {}) << c.name;
        EXPECT_EQ(bed.aim->isAiming(), c.aiming) << c.name;
    }
}

// After a start() whose monitors are all refused the count is zero: a refused monitor is not
// counted, and none from before is left in it.
TEST(PointerAimControllerTest, RefusedMonitorsAreLeftOut)
{
    AimTestBed bed;
    bed.events().setRefusesMonitors(true);
    bed.aim->start();
    EXPECT_EQ(bed.aim->monitorCount(), 0u);
}

// Covers the two limits on reading: a move too small to matter reads nothing, and moves in quick
// succession share one delayed read.
TEST(PointerAimControllerTest, SmallMovesDoNotReadAgainAndFastMovesEndAtTheLastPosition)
{
    AimTestBed bed;
    bed.targeting.addElement(Rect(100, 100, 100, 50), QStringLiteral("button"), QStringLiteral("A"));
    bed.targeting.addElement(Rect(300, 100, 100, 50), QStringLiteral("button"), QStringLiteral("B"));
    bed.armAt(Point { 150, 120 });
    const int afterArming = bed.targeting.reads;
    // Lets the interval since the arming's read run out, so that the missing read after the next
    // move is due to its size, one point each way, and not to the throttle.
    bed.advance(0.1);
    bed.moveTo(Point { 151, 121 });
    EXPECT_EQ(bed.targeting.reads, afterArming);

    // A burst within one thirtieth of a second: one read now, one trailing read at the end.
    bed.moveTo(Point { 200, 120 });
    EXPECT_EQ(bed.targeting.reads, afterArming + 1);
    bed.moveTo(Point { 250, 120 });
    bed.moveTo(Point { 350, 120 });
    EXPECT_EQ(bed.targeting.reads, afterArming + 1);
    // 0.04 s is just past a thirtieth of a second, about 0.033 s. The delayed read uses the last
    // position, 350, which lies in the second element (300 to 400); the stop at 250 is never read.
    bed.advance(0.04);
    EXPECT_EQ(bed.targeting.reads, afterArming + 2);
    EXPECT_EQ(bed.aim->outlinedFrame(), Rect(300, 100, 100, 50));
}

// The targeting keeps the callbacks by which a read can announce that its content has changed.
// Running one stands for such an announcement.
TEST(PointerAimControllerTest, RefreshOfTheReadOutlinesAgainOnlyWhileThePointerStays)
{
    AimTestBed bed;
    bed.targeting.addElement(Rect(100, 100, 100, 50), QStringLiteral("button"));
    bed.armAt(Point { 150, 120 });
    ASSERT_FALSE(bed.targeting.refreshes.empty());
    const int before = bed.targeting.reads;
    bed.targeting.refreshes.back()();
    EXPECT_EQ(bed.targeting.reads, before + 1);

    // Taken by value, before the move: the move makes a read of its own, which can add a newer
    // callback behind this one.
    const auto stale = bed.targeting.refreshes.back();
    bed.advance(0.1);
    bed.moveTo(Point { 190, 140 });
    // Counted after the move, so the move's own read is included and only a read caused by the
    // stale callback could raise the number.
    const int moved = bed.targeting.reads;
    stale();
    EXPECT_EQ(bed.targeting.reads, moved);
}

TEST(PointerAimControllerTest, AnIncompleteReadIsMadeAgainAFewTimesWhileThePointerStays)
{
    AimTestBed bed;
    // The view's outline, for want of the line a slow application did not tell in time.
    bed.targeting.addElement(Rect(100, 100, 300, 200), QStringLiteral("textarea"));
    // Marks the read of the element just added as incomplete, so each read of it asks for another
    // try.
    bed.targeting.areas.back().second.incomplete = true;
    bed.armAt(Point { 150, 120 });
    // Long enough for the retries after the arming to be used up. The move that follows then shows
    // that a new position gets a full set of retries again.
    bed.advance(2);

    bed.moveTo(Point { 200, 150 });
    const int moved = bed.targeting.reads;
    bed.advance(PointerAimController::aimRetryDelay + 0.01);
    EXPECT_EQ(bed.targeting.reads, moved + 1) << "aimed again without a move";
    // The total is counted from the move's own read, so the retry already seen is part of
    // aimRetries. The two seconds have to cover all the remaining retries; longer delays or more
    // retries need a longer wait here.
    bed.advance(2);
    EXPECT_EQ(bed.targeting.reads, moved + PointerAimController::aimRetries) << "at most a few times";

    // A complete read stops the retries.
    bed.targeting.areas.back().second.incomplete = false;
    bed.moveTo(Point { 250, 150 });
    const int complete = bed.targeting.reads;
    bed.advance(2);
    EXPECT_EQ(bed.targeting.reads, complete);

    // None once the pointer has left for what reads whole.
    bed.targeting.areas.back().second.incomplete = true;
    bed.moveTo(Point { 300, 150 });
    const int left = bed.targeting.reads;
    // Waits out the throttle so that the next move reads at once. This relies on updateInterval
    // being shorter than aimRetryDelay; otherwise a retry would fire here and the count would be
    // one too high.
    bed.advance(PointerAimController::updateInterval);
    // Outside the element, which ends at 400 by 300. The retry still pending for the old position
    // must be dropped.
    bed.moveTo(Point { 600, 500 });
    bed.advance(2);
    EXPECT_EQ(bed.targeting.reads, left + 1) << "only the read of the move itself";
}

// The caption's key names follow the key settings at once, and the keyboard layout after the
// next key or modifier (a layout changes only after one), though they are kept between moves.
TEST(PointerAimControllerTest, CaptionKeyNamesFollowTheKeySettingsAndTheLayout)
{
    AimTestBed bed;
    bed.targeting.addElement(Rect(100, 100, 100, 50), QStringLiteral("button"), QStringLiteral("A"));
    bed.targeting.addElement(Rect(300, 100, 100, 50), QStringLiteral("button"), QStringLiteral("B"));
    // The name shown for the first key of the latest caption, or an empty string without a caption
    // or keys. The elements here list copy first.
    const auto copyName = [&]() -> QString {
        const std::optional<AimCaption> caption = bed.aim->lastCaption();
        return caption && !caption->keys.empty() ? caption->keys.front().key : QString();
    };
    bed.armAt(Point { 150, 120 });
    EXPECT_EQ(copyName(), QStringLiteral("C"));

    // The other keys are handed in with the codes they have now, so that copy is the only one that
    // changes.
    std::map<AimKey, std::uint32_t> codes;
    for (const AimKey key : { AimKey::copy, AimKey::copyWithScreenshot, AimKey::region, AimKey::paste, AimKey::comment }) {
        codes[key] = bed.environment->settings().keyCode(key);
    }
    codes[AimKey::copy] = 7; // X
    bed.environment->settings().setAimKeyCodes(codes);
    // Onto the other element, so that a new caption is made; the advance covers a read delayed by
    // the throttle. No key or modifier comes in between, so the name must follow the setting by
    // itself.
    bed.moveTo(Point { 350, 120 });
    bed.advance(0.1);
    EXPECT_EQ(copyName(), QStringLiteral("X"));

    std::map<std::uint32_t, QString> layout = sim::SimHotKeys::usLayout();
    // The layout gives a small c with cedilla and the caption is expected to show the capital, so
    // the key name is put in upper case on its way to the chip.
    layout[7] = QStringLiteral("\u00E7");
    bed.fixture.sim->hotKeys().setLayout(layout);
    // Left option alone does not interrupt the aim, but it is a modifier event, and after one the
    // kept key names have to be looked up again.
    bed.flags(AimTestBed::leftOption);
    bed.moveTo(Point { 150, 120 });
    bed.advance(0.1);
    EXPECT_EQ(copyName(), QStringLiteral("\u00C7"));
}

// What the targeting answers and the complete caption it must lead to.
struct CaptionCase {
    std::string name;
    AccessibilityTarget::AimRead read;
    AimCaption caption;
};

class AimCaptionTest : public testing::TestWithParam<CaptionCase> { };

TEST_P(AimCaptionTest, ChipNamesTheElementAndItsKeys)
{
    AimTestBed bed;
    // No element is added, so the read at any point gives this answer. The point aimed at below
    // lies inside the 400 to 600 frames of the cases that have one.
    bed.targeting.outside = GetParam().read;
    bed.armAt(Point { 500, 500 });
    ASSERT_TRUE(bed.aim->lastCaption().has_value());
    // Compares the caption as a whole: the title, the detail, and the keys with their wording.
    EXPECT_EQ(*bed.aim->lastCaption(), GetParam().caption);
    // An outline is drawn exactly when the read has a peek. The reads with only a status, or with
    // nothing at all, still get a caption to say why.
    EXPECT_EQ(bed.aim->outlinedFrame().has_value(), GetParam().read.peek.has_value());
}

using AimStatus = AccessibilityTarget::AimStatus;
using Peek = AccessibilityTarget::Peek;
// The single key offered where there is no element but an area can still be selected. A secure
// field does not offer even this one, and with an element under the pointer the wording is the
// shorter "select".
const AimShortcut selectArea { QStringLiteral("R"), QStringLiteral("select an area") };

INSTANTIATE_TEST_SUITE_P(Captions, AimCaptionTest,
    testing::Values(CaptionCase { "NoAnswer", {},
                        AimCaption { QStringLiteral("Accessibility content unavailable here"), std::nullopt,
                            { selectArea } } },
        CaptionCase { "SecureField", { std::nullopt, AimStatus::secureField() },
            AimCaption { QStringLiteral("Secure field"), QStringLiteral("never read"), {} } },
        CaptionCase { "NoElements", { std::nullopt, AimStatus::noElements(QStringLiteral("webArea")) },
            AimCaption { QStringLiteral("No accessibility content here"),
                QStringLiteral("web area exposes no elements"), { selectArea } } },
        CaptionCase { "BlankLine", { std::nullopt, AimStatus::blankLine() },
            AimCaption { QStringLiteral("Blank line"), QStringLiteral("nothing to plim"), { selectArea } } },
        CaptionCase { "PictureWithLabel",
            { Peek { Rect(400, 400, 200, 200), QStringLiteral("image"), QStringLiteral("A cat"), true },
                std::nullopt },
            AimCaption { QStringLiteral("image"), QStringLiteral("alt: A cat"),
                { { QStringLiteral("C"), QStringLiteral("copy picture") },
                    { QStringLiteral("R"), QStringLiteral("select") },
                    { QStringLiteral("N"), QStringLiteral("comment") } } } },
        CaptionCase { "PictureWithoutLabel",
            { Peek { Rect(400, 400, 200, 200), QStringLiteral("image"), std::nullopt, true }, std::nullopt },
            AimCaption { QStringLiteral("image"), QStringLiteral("no accessible text"),
                { { QStringLiteral("C"), QStringLiteral("copy picture") },
                    { QStringLiteral("R"), QStringLiteral("select") },
                    { QStringLiteral("N"), QStringLiteral("comment") } } } },
        CaptionCase { "LabelledElement",
            { Peek { Rect(400, 400, 200, 200), QStringLiteral("button"), QStringLiteral("Send"), false },
                std::nullopt },
            AimCaption { QStringLiteral("button \u00B7 Send"), std::nullopt,
                { { QStringLiteral("C"), QStringLiteral("copy") },
                    { QStringLiteral("S"), QStringLiteral("+ screenshot") },
                    { QStringLiteral("R"), QStringLiteral("select") },
                    { QStringLiteral("N"), QStringLiteral("comment") } } } }),
    [](const testing::TestParamInfo<CaptionCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
