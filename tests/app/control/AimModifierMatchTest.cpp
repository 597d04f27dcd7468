/*
 * Checks which modifier flags count as holding an aim modifier, and how long each modifier takes
 * to arm. A table of flag sets runs through one parameterized test, which compares
 * isAimModifierHeld with the answer listed; a second test looks up aimArmDelay for six modifiers.
 * The match is exact: an extra shift, option or command breaks it, while caps lock, numeric pad
 * and function bits do not.
 */
#include "app/control/AimModifierMatch.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using namespace EventFlag;

struct MatchCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    AimModifier modifier;
    EventFlags flags;
    bool held;
};

class AimModifierMatchTest : public testing::TestWithParam<MatchCase> { };

TEST_P(AimModifierMatchTest, ExactlyTheAimModifierCounts)
{
    EXPECT_EQ(isAimModifierHeld(GetParam().modifier, GetParam().flags), GetParam().held);
}

// AimModifier's control is the super flag here and its command the control flag, so optionCommand
// matches alt | control. A one-sided modifier needs its own side bit and not the other: leftOption
// fails on alt alone and on alt | leftAlt | rightAlt.
INSTANTIATE_TEST_SUITE_P(Flags, AimModifierMatchTest,
    testing::Values(MatchCase { "left_option", AimModifier::leftOption, alt | leftAlt, true },
        MatchCase { "left_option_by_right", AimModifier::leftOption, alt | rightAlt, false },
        MatchCase {
            "left_option_both_sides", AimModifier::leftOption, alt | leftAlt | rightAlt, false },
        MatchCase { "left_option_no_side", AimModifier::leftOption, alt, false },
        MatchCase { "right_option", AimModifier::rightOption, alt | rightAlt, true },
        MatchCase { "right_option_by_left", AimModifier::rightOption, alt | leftAlt, false },
        MatchCase { "either_option", AimModifier::option, alt | rightAlt, true },
        MatchCase { "option_with_caps_lock", AimModifier::option, alt | capsLock, true },
        MatchCase { "option_with_numeric_pad_and_function", AimModifier::option,
            alt | numericPad | function, true },
        MatchCase { "option_with_shift", AimModifier::option, alt | shift, false },
        MatchCase { "nothing", AimModifier::option, 0, false },
        MatchCase { "control", AimModifier::control, super | leftSuper, true },
        MatchCase { "control_with_option", AimModifier::control, super | alt, false },
        MatchCase { "option_command", AimModifier::optionCommand,
            alt | control | leftAlt | rightControl, true },
        MatchCase { "option_command_missing_command", AimModifier::optionCommand, alt, false },
        MatchCase {
            "option_command_with_shift", AimModifier::optionCommand, alt | control | shift, false },
        MatchCase { "control_option", AimModifier::controlOption, super | alt, true },
        MatchCase {
            "control_option_with_command", AimModifier::controlOption, super | alt | control, false }),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

TEST(AimModifierMatchTest, TwoKeyModifiersArmSooner)
{
    const std::pair<AimModifier, double> cases[] = {
        { AimModifier::leftOption, 0.1 },
        { AimModifier::rightOption, 0.1 },
        { AimModifier::option, 0.1 },
        { AimModifier::control, 0.1 },
        { AimModifier::optionCommand, 0.08 },
        { AimModifier::controlOption, 0.08 },
    };
    for (const auto& [modifier, delay] : cases) {
        EXPECT_DOUBLE_EQ(aimArmDelay(modifier), delay) << toRaw(modifier).toStdString();
    }
}

} // namespace
} // namespace plim
