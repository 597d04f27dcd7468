#pragma once

#include <cstdint>
#include <optional>

namespace plim {

// The program's virtual key codes (positions on the ANSI keyboard) and the X keysyms of the same
// keys on a US layout, both ways. The modifier keys follow the desktop's mapping: command is
// Control, control is Super, option is Alt (left and right kept apart).
//
// Beside the keysym, the keys that type characters carry their position in the standard (evdev)
// X keycode set: a hot key whose keysym the current layout does not have at all (a Cyrillic
// layout has no Latin "c") falls back to the key at that position.
class X11KeyTable {
public:
    X11KeyTable() = delete;

    struct Key {
        std::uint32_t keyCode = 0; // virtual key code
        std::uint32_t keysym = 0;
        std::uint8_t position = 0; // evdev X keycode; 0 when the key has no fixed position here
    };

    static std::optional<Key> forKeyCode(std::uint32_t keyCode);
    // The virtual key code of a keysym; letters match in either case. None for a keysym the
    // table does not know.
    static std::optional<std::uint32_t> keyCodeForKeysym(std::uint32_t keysym);
    // The virtual key code of the key at an evdev X keycode: for a key whose keysym the table
    // does not know because the layout types another script there.
    static std::optional<std::uint32_t> keyCodeForPosition(std::uint8_t position);
};

} // namespace plim
