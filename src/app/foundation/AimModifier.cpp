/*
 * Maps an aim modifier to its event flags and, through them, to a hot-key mask.
 */
#include "app/foundation/AimModifier.h"

namespace plim {

EventModifierFlags eventFlags(AimModifier modifier)
{
    switch (modifier) {
    case AimModifier::leftOption:
    case AimModifier::rightOption:
    case AimModifier::option:
        return EventModifierFlag::alt;
    // The case names and the flags differ: control stands for the super flag, while the control
    // flag comes from optionCommand.
    case AimModifier::control:
        return EventModifierFlag::super;
    case AimModifier::optionCommand:
        return EventModifierFlag::alt | EventModifierFlag::control;
    case AimModifier::controlOption:
        return EventModifierFlag::super | EventModifierFlag::alt;
    }
    // Reached only with a value outside the enum.
    return 0;
}

std::uint32_t modifierMask(AimModifier modifier)
{
    return modifierMask(eventFlags(modifier));
}

} // namespace plim
