#include "app/foundation/AimModifier.h"

namespace plim {

EventModifierFlags eventFlags(AimModifier modifier)
{
    switch (modifier) {
    case AimModifier::leftOption:
    case AimModifier::rightOption:
    case AimModifier::option:
        return EventModifierFlag::option;
    case AimModifier::control:
        return EventModifierFlag::control;
    case AimModifier::optionCommand:
        return EventModifierFlag::option | EventModifierFlag::command;
    case AimModifier::controlOption:
        return EventModifierFlag::control | EventModifierFlag::option;
    }
    return 0;
}

std::uint32_t carbonModifiers(AimModifier modifier)
{
    return carbonModifiers(eventFlags(modifier));
}

} // namespace plim
