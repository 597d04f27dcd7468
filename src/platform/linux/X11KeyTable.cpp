/*
 * Translates between virtual key codes, X keysyms and key positions through one constant table.
 * Each entry joins the three, and the lookups scan it from the front, one for each direction,
 * answering nothing when no entry matches. Entries with position 0 can be reached by key code or
 * keysym but not by position. Nothing here changes at run time, so the functions share no mutable
 * state and need no order of calls.
 */
#include "platform/linux/X11KeyTable.h"

#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace plim {

namespace {

// clang-format off
constexpr X11KeyTable::Key keys[] = {
    { 0, XK_a, 38 }, { 1, XK_s, 39 }, { 2, XK_d, 40 }, { 3, XK_f, 41 }, { 4, XK_h, 43 },
    { 5, XK_g, 42 }, { 6, XK_z, 52 }, { 7, XK_x, 53 }, { 8, XK_c, 54 }, { 9, XK_v, 55 },
    { 10, XK_section, 94 }, { 11, XK_b, 56 }, { 12, XK_q, 24 }, { 13, XK_w, 25 }, { 14, XK_e, 26 },
    { 15, XK_r, 27 }, { 16, XK_y, 29 }, { 17, XK_t, 28 }, { 18, XK_1, 10 }, { 19, XK_2, 11 },
    { 20, XK_3, 12 }, { 21, XK_4, 13 }, { 22, XK_6, 15 }, { 23, XK_5, 14 }, { 24, XK_equal, 21 },
    { 25, XK_9, 18 }, { 26, XK_7, 16 }, { 27, XK_minus, 20 }, { 28, XK_8, 17 }, { 29, XK_0, 19 },
    { 30, XK_bracketright, 35 }, { 31, XK_o, 32 }, { 32, XK_u, 30 }, { 33, XK_bracketleft, 34 },
    { 34, XK_i, 31 }, { 35, XK_p, 33 }, { 36, XK_Return, 0 }, { 37, XK_l, 46 }, { 38, XK_j, 44 },
    { 39, XK_apostrophe, 48 }, { 40, XK_k, 45 }, { 41, XK_semicolon, 47 }, { 42, XK_backslash, 51 },
    { 43, XK_comma, 59 }, { 44, XK_slash, 61 }, { 45, XK_n, 57 }, { 46, XK_m, 58 },
    { 47, XK_period, 60 }, { 48, XK_Tab, 0 }, { 49, XK_space, 0 }, { 50, XK_grave, 49 },
    { 51, XK_BackSpace, 0 }, { 53, XK_Escape, 0 },
    { 54, XK_Control_R, 0 }, { 55, XK_Control_L, 0 }, { 56, XK_Shift_L, 0 }, { 57, XK_Caps_Lock, 0 },
    { 58, XK_Alt_L, 0 }, { 59, XK_Super_L, 0 }, { 60, XK_Shift_R, 0 }, { 61, XK_Alt_R, 0 },
    { 62, XK_Super_R, 0 },
    { 64, XK_F17, 0 }, { 65, XK_KP_Decimal, 0 }, { 67, XK_KP_Multiply, 0 }, { 69, XK_KP_Add, 0 },
    { 71, XK_Num_Lock, 0 }, { 72, 0x1008FF13 /* XF86AudioRaiseVolume */, 0 },
    { 73, 0x1008FF11 /* XF86AudioLowerVolume */, 0 }, { 74, 0x1008FF12 /* XF86AudioMute */, 0 },
    { 75, XK_KP_Divide, 0 }, { 76, XK_KP_Enter, 0 }, { 78, XK_KP_Subtract, 0 }, { 79, XK_F18, 0 },
    { 80, XK_F19, 0 }, { 81, XK_KP_Equal, 0 }, { 82, XK_KP_0, 0 }, { 83, XK_KP_1, 0 },
    { 84, XK_KP_2, 0 }, { 85, XK_KP_3, 0 }, { 86, XK_KP_4, 0 }, { 87, XK_KP_5, 0 },
    { 88, XK_KP_6, 0 }, { 89, XK_KP_7, 0 }, { 90, XK_F20, 0 }, { 91, XK_KP_8, 0 }, { 92, XK_KP_9, 0 },
    { 96, XK_F5, 0 }, { 97, XK_F6, 0 }, { 98, XK_F7, 0 }, { 99, XK_F3, 0 }, { 100, XK_F8, 0 },
    { 101, XK_F9, 0 }, { 103, XK_F11, 0 }, { 105, XK_F13, 0 }, { 106, XK_F16, 0 }, { 107, XK_F14, 0 },
    { 109, XK_F10, 0 }, { 111, XK_F12, 0 }, { 113, XK_F15, 0 },
    // Help sits where a PC keyboard has Insert.
    { 114, XK_Insert, 0 }, { 115, XK_Home, 0 }, { 116, XK_Prior, 0 }, { 117, XK_Delete, 0 },
    { 118, XK_F4, 0 }, { 119, XK_End, 0 }, { 120, XK_F2, 0 }, { 121, XK_Next, 0 }, { 122, XK_F1, 0 },
    { 123, XK_Left, 0 }, { 124, XK_Right, 0 }, { 125, XK_Down, 0 }, { 126, XK_Up, 0 },
};
// clang-format on

} // namespace

// The codes have gaps: 52, for one, has no entry and gives no key. The entry is returned as a
// copy.
std::optional<X11KeyTable::Key> X11KeyTable::forKeyCode(std::uint32_t keyCode)
{
    const auto found = std::find_if(
        std::begin(keys), std::end(keys), [keyCode](const Key& key) { return key.keyCode == keyCode; });
    if (found == std::end(keys)) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::uint32_t> X11KeyTable::keyCodeForKeysym(std::uint32_t keysym)
{
    // The table lists letters by their lower case keysyms only, so a capital is folded first: XK_Q
    // (0x51) becomes XK_q (0x71) and finds key code 12. Only A to Z are folded; any other keysym
    // must match an entry exactly.
    if (keysym >= XK_A && keysym <= XK_Z) {
        keysym += XK_a - XK_A;
    }
    const auto found = std::find_if(
        std::begin(keys), std::end(keys), [keysym](const Key& key) { return key.keysym == keysym; });
    if (found == std::end(keys)) {
        return std::nullopt;
    }
    return found->keyCode;
}

std::optional<std::uint32_t> X11KeyTable::keyCodeForPosition(std::uint8_t position)
{
    // Zero stands for no position and is shared by many entries. Without this check the search
    // would stop at the first of them, Return, and answer 36 for a key that has no position.
    if (position == 0) {
        return std::nullopt;
    }
    const auto found = std::find_if(
        std::begin(keys), std::end(keys), [position](const Key& key) { return key.position == position; });
    if (found == std::end(keys)) {
        return std::nullopt;
    }
    // Position 38 gives key code 0, a real key, so callers must test whether the optional holds a
    // value and not whether the code is nonzero.
    return found->keyCode;
}

} // namespace plim
