/*
 * Compares event flags with the chosen modifier in two steps, first the whole set of held
 * modifiers, then the side of the Option key when the choice names one.
 */
#include "app/control/AimModifierMatch.h"

namespace plim {

bool isAimModifierHeld(AimModifier modifier, EventFlags flags)
{
    constexpr EventFlags ignored = EventFlag::capsLock | EventFlag::numericPad | EventFlag::function;
    const EventFlags held = flags & EventFlag::deviceIndependentMask & ~ignored;
    // An equality and not a subset test, so a further modifier held along with the right one fails
    // here.
    if (held != eventFlags(modifier)) {
        return false;
    }
    // With both Option keys down neither one-sided choice matches, as each requires the other side
    // up.
    const bool left = (flags & EventFlag::leftAlt) != 0;
    const bool right = (flags & EventFlag::rightAlt) != 0;
    switch (modifier) {
    case AimModifier::leftOption:
        return left && !right;
    case AimModifier::rightOption:
        return right && !left;
    case AimModifier::option:
    case AimModifier::control:
    case AimModifier::optionCommand:
    case AimModifier::controlOption:
        return true;
    }
    return false;
}

double aimArmDelay(AimModifier modifier)
{
    switch (modifier) {
    case AimModifier::optionCommand:
    case AimModifier::controlOption:
        return 0.08;
    case AimModifier::leftOption:
    case AimModifier::rightOption:
    case AimModifier::option:
    case AimModifier::control:
        return 0.1;
    }
    return 0.1;
}

} // namespace plim
