#pragma once

#include "app/foundation/AimModifier.h"
#include "platform/EventFlags.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace plim {

// Beside option, in a hot key's mask: the right Alt key holds it too, also where the layout makes
// that key AltGr (HotKeys). Never stored.
inline constexpr std::uint32_t rightOptionHotKeyBit = 0x4000;

// The mask the keys pressed with the modifier held register with: modifierMask(), with
// rightOptionHotKeyBit where the right Alt key is (one of) the modifier's, so the keys are taken
// also where that key is AltGr.
std::uint32_t hotKeyModifiers(AimModifier modifier);

// What keeps a keyboard from holding the modifier, in the user's words ("This keyboard has no
// right Alt key."); none when the keyboard with these modifier keys (side flags, as
// HotKeys::modifierKeys gives them) has every key the modifier needs.
std::optional<QString> missingKeys(AimModifier modifier, EventFlags keyboardKeys);

} // namespace plim
