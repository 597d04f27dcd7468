#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct _XDisplay;
struct _XkbDesc;

namespace plim {

// The keyboard of an X display as it is at the moment of construction: its keysyms per key and
// group (XKB), the group in use, and which modifier bits carry Alt, Super and Num Lock. Reading it
// costs the whole map from the server, so its owner keeps one and makes it again when the server
// says the keyboard or the group in use changed. Not thread-safe (it uses the display's
// connection).
class X11Keyboard {
public:
    struct ModifierMasks {
        std::uint16_t alt = 0;
        std::uint16_t super = 0;
        std::uint16_t numLock = 0;
        // The bit AltGr sets where the right Alt key is ISO_Level3_Shift; 0 without one.
        std::uint16_t level3 = 0;
    };

    // In a modifier mask, beside option: the right Alt key may stand for it, as AltGr where the
    // layout makes it one (the stored mask's right-Alt bit).
    static constexpr std::uint32_t rightAltBit = 0x4000;

    explicit X11Keyboard(_XDisplay* display);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool isValid() const { return m_keymap != nullptr; }

    // The key that types `keysym`: on the group in use first, lowest level first, then on the
    // other groups; else the key at `fallbackPosition` (when not 0 and on the keyboard).
    std::optional<std::uint8_t> keycodeFor(std::uint32_t keysym, std::uint8_t fallbackPosition) const;

    // The keysym of the key without modifiers on the group in use; none for a key without one.
    std::optional<std::uint32_t> unmodifiedKeysym(std::uint8_t keycode) const;

    // A key on the keyboard that types nothing on any group or level, the highest; none when
    // every key types something.
    std::optional<std::uint8_t> silentKeycode() const;

    // The X modifier bits for the program's modifier mask (command 0x100 → Control, shift 0x200 →
    // Shift, option 0x800 → Alt, control 0x1000 → Super).
    std::uint16_t xModifiers(std::uint32_t modifierMask) const;

    // Every set of X modifier bits that holds the program's modifier mask: xModifiers(), and
    // where the mask has rightAltBit and the right Alt key is AltGr (a level-3 bit other than
    // Alt's), the same with AltGr's bit in place of Alt's.
    std::vector<std::uint16_t> xModifierSets(std::uint32_t modifierMask) const;

    const ModifierMasks& masks() const { return m_masks; }

private:
    int effectiveGroup(std::uint8_t keycode, int group) const;
    std::uint32_t keysymAt(std::uint8_t keycode, int group, int level) const;
    int levels(std::uint8_t keycode, int group) const;
    int groups(std::uint8_t keycode) const;

    _XDisplay* m_display;
    _XkbDesc* m_keymap = nullptr;
    int m_group = 0;
    ModifierMasks m_masks;
};

} // namespace plim
