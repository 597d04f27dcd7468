/*
 * Translates between X keysyms, X event state bits and the program's event flags. The key table
 * drives flagsForKeysym, and flagsForKeysyms and modifierOf build on that lookup, so a row added
 * there reaches all three. flagsForState and keysymsFor name their modifiers themselves and don't
 * consult the table.
 */
#include "platform/linux/X11ModifierKeys.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace plim {

namespace {

struct ModifierKey {
    std::uint32_t keysym;
    EventFlags flags;
};

// Each keysym has one row, since the lookup stops at the first match. Flags repeat across rows, so
// they don't lead back to a single keysym.
constexpr ModifierKey modifierKeys[] = {
    { XK_Shift_L, EventFlag::shift | EventFlag::leftShift },
    { XK_Shift_R, EventFlag::shift | EventFlag::rightShift },
    { XK_Control_L, EventFlag::control | EventFlag::leftControl },
    { XK_Control_R, EventFlag::control | EventFlag::rightControl },
    { XK_Alt_L, EventFlag::alt | EventFlag::leftAlt },
    { XK_Meta_L, EventFlag::alt | EventFlag::leftAlt },
    { XK_Alt_R, EventFlag::alt | EventFlag::rightAlt },
    { XK_Meta_R, EventFlag::alt | EventFlag::rightAlt },
    { XK_ISO_Level3_Shift, EventFlag::alt | EventFlag::rightAlt },
    { XK_Super_L, EventFlag::super | EventFlag::leftSuper },
    { XK_Hyper_L, EventFlag::super | EventFlag::leftSuper },
    { XK_Super_R, EventFlag::super | EventFlag::rightSuper },
    { XK_Hyper_R, EventFlag::super | EventFlag::rightSuper },
    { XK_Caps_Lock, EventFlag::capsLock },
};

} // namespace

EventFlags X11ModifierKeys::flagsForKeysym(std::uint32_t keysym)
{
    for (const ModifierKey& key : modifierKeys) {
        if (key.keysym == keysym) {
            return key.flags;
        }
    }
    return 0;
}

EventFlags X11ModifierKeys::flagsForKeysyms(const std::vector<std::uint32_t>& keysymsDown, bool capsLockOn)
{
    // The lock comes from the parameter alone: Shift_L and Caps_Lock down with `capsLockOn` false
    // give shift and leftShift only.
    EventFlags flags = capsLockOn ? EventFlag::capsLock : 0;
    for (const std::uint32_t keysym : keysymsDown) {
        // Holding Caps Lock down is not the lock being on.
        flags |= flagsForKeysym(keysym) & ~EventFlag::capsLock;
    }
    return flags;
}

// A state bit tells that a modifier is held but not on which side, so no side bits are set.
EventFlags X11ModifierKeys::flagsForState(std::uint16_t state, std::uint16_t altMask, std::uint16_t superMask)
{
    EventFlags flags = 0;
    if ((state & ShiftMask) != 0) {
        flags |= EventFlag::shift;
    }
    if ((state & ControlMask) != 0) {
        flags |= EventFlag::control;
    }
    if ((state & LockMask) != 0) {
        flags |= EventFlag::capsLock;
    }
    // A zero mask means no state bit carries the modifier, and its flag stays unset.
    if (altMask != 0 && (state & altMask) != 0) {
        flags |= EventFlag::alt;
    }
    if (superMask != 0 && (state & superMask) != 0) {
        flags |= EventFlag::super;
    }
    return flags;
}

// Only device-independent bits count: shift with rightShift gives Shift_L, rightShift alone gives
// nothing.
std::vector<std::uint32_t> X11ModifierKeys::keysymsFor(EventFlags flags)
{
    std::vector<std::uint32_t> keysyms;
    if ((flags & EventFlag::shift) != 0) {
        keysyms.push_back(XK_Shift_L);
    }
    if ((flags & EventFlag::control) != 0) {
        keysyms.push_back(XK_Control_L);
    }
    if ((flags & EventFlag::alt) != 0) {
        keysyms.push_back(XK_Alt_L);
    }
    if ((flags & EventFlag::super) != 0) {
        keysyms.push_back(XK_Super_L);
    }
    return keysyms;
}

EventFlags X11ModifierKeys::modifierOf(std::uint32_t keysym)
{
    // The mask strips side bits and capsLock: Alt_R becomes plain alt, Caps_Lock becomes 0.
    return flagsForKeysym(keysym)
        & (EventFlag::shift | EventFlag::control | EventFlag::alt | EventFlag::super);
}

} // namespace plim
