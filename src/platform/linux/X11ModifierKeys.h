#pragma once

#include "platform/EventFlags.h"

#include <cstdint>
#include <vector>

namespace plim {

// The modifier keys of a PC keyboard in the program's modifier vocabulary: Ctrl is command, Super
// is control, Alt is option (Meta and AltGr count as Alt), Shift is shift; each side has its
// device-dependent bit. Pure: no server is asked.
class X11ModifierKeys {
public:
    X11ModifierKeys() = delete;

    // The flags a held key of this keysym adds (its device-independent bit and its side bit); 0
    // for a keysym that is not a modifier. Caps Lock gives capsLock, without a side.
    static EventFlags flagsForKeysym(std::uint32_t keysym);

    // The flags held when exactly these keysyms are down (plus capsLock when `capsLockOn`).
    static EventFlags flagsForKeysyms(const std::vector<std::uint32_t>& keysymsDown, bool capsLockOn);

    // The device-independent flags of an X event state (Shift, Control, Lock and the modifier
    // bits that carry Alt and Super on this keyboard).
    static EventFlags flagsForState(std::uint16_t state, std::uint16_t altMask, std::uint16_t superMask);

    // The left-hand keysym of each modifier `flags` names, in the order shift, command, option,
    // control: what a synthetic keystroke presses to hold them.
    static std::vector<std::uint32_t> keysymsFor(EventFlags flags);

    // The device-independent modifier that `keysym` holds (shift, command, option or control),
    // 0 for others; Caps Lock is not one.
    static EventFlags modifierOf(std::uint32_t keysym);
};

} // namespace plim
