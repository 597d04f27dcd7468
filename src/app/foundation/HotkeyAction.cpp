/*
 * Looks a number up among the declared actions, so an unknown one never becomes an invalid enum
 * value.
 */
#include "app/foundation/HotkeyAction.h"

namespace plim {

std::optional<HotkeyAction> hotkeyActionFromRawValue(std::uint32_t raw)
{
    for (HotkeyAction action : allCases<HotkeyAction>()) {
        if (rawValue(action) == raw) {
            return action;
        }
    }
    return std::nullopt;
}

} // namespace plim
