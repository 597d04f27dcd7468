/*
 * Translates flag by flag instead of copying the bits, as the two vocabularies need not share
 * positions; command with shift gives 0x100 | 0x200 = 0x300, no flags give 0.
 */
#include "app/foundation/CarbonModifiers.h"

namespace plim {

std::uint32_t carbonModifiers(EventModifierFlags flags)
{
    std::uint32_t mask = 0;
    if (flags & EventModifierFlag::command) {
        mask |= CarbonModifier::command;
    }
    if (flags & EventModifierFlag::option) {
        mask |= CarbonModifier::option;
    }
    if (flags & EventModifierFlag::shift) {
        mask |= CarbonModifier::shift;
    }
    if (flags & EventModifierFlag::control) {
        mask |= CarbonModifier::control;
    }
    return mask;
}

} // namespace plim
