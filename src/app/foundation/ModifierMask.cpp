/*
 * Translates event modifier flags into key-combination bits, testing each flag on its own, so that
 * Ctrl with Shift gives 0x100 | 0x200 = 0x300.
 */
#include "app/foundation/ModifierMask.h"

namespace plim {

std::uint32_t modifierMask(EventModifierFlags flags)
{
    std::uint32_t mask = 0;
    if (flags & EventModifierFlag::control) {
        mask |= ModifierMask::control;
    }
    if (flags & EventModifierFlag::alt) {
        mask |= ModifierMask::alt;
    }
    if (flags & EventModifierFlag::shift) {
        mask |= ModifierMask::shift;
    }
    if (flags & EventModifierFlag::super) {
        mask |= ModifierMask::super;
    }
    return mask;
}

} // namespace plim
