#include "app/control/AimModifierMatch.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using namespace EventFlag;

struct MatchCase {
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

INSTANTIATE_TEST_SUITE_P(Flags, AimModifierMatchTest,
    testing::Values(MatchCase { "left_option", AimModifier::leftOption, option | leftOption, true },
        MatchCase { "left_option_by_right", AimModifier::leftOption, option | rightOption, false },
        MatchCase {
            "left_option_both_sides", AimModifier::leftOption, option | leftOption | rightOption, false },
        MatchCase { "left_option_no_side", AimModifier::leftOption, option, false },
        MatchCase { "right_option", AimModifier::rightOption, option | rightOption, true },
        MatchCase { "right_option_by_left", AimModifier::rightOption, option | leftOption, false },
        MatchCase { "either_option", AimModifier::option, option | rightOption, true },
        MatchCase { "option_with_caps_lock", AimModifier::option, option | capsLock, true },
        MatchCase { "option_with_numeric_pad_and_function", AimModifier::option,
            option | numericPad | function, true },
        MatchCase { "option_with_shift", AimModifier::option, option | shift, false },
        MatchCase { "nothing", AimModifier::option, 0, false },
        MatchCase { "control", AimModifier::control, control | leftControl, true },
        MatchCase { "control_with_option", AimModifier::control, control | option, false },
        MatchCase { "option_command", AimModifier::optionCommand,
            option | command | leftOption | rightCommand, true },
        MatchCase { "option_command_missing_command", AimModifier::optionCommand, option, false },
        MatchCase {
            "option_command_with_shift", AimModifier::optionCommand, option | command | shift, false },
        MatchCase { "control_option", AimModifier::controlOption, control | option, true },
        MatchCase {
            "control_option_with_command", AimModifier::controlOption, control | option | command, false }),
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
