#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace plim {

class HotKeys;

// A key combination: a virtual key code and a modifier mask (ModifierMask.h).
//
// Stored as one JSON object with the members "keyCode" and "modifiers", in that order, each an
// unsigned 32-bit integer. Reading accepts any member order and ignores extra members.
//
// The name functions read the keyboard layout through `HotKeys` at every call, so a change of
// layout shows at once. Main thread (the layout is read there); the tables are safe anywhere.
struct KeyCombo {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const KeyCombo&) const = default;

    // The compact JSON form: {"keyCode":9,"modifiers":4608}.
    QByteArray json() const;
    // None when the text is no JSON object, a member is missing, or a member is not an integer
    // in 0...4294967295.
    static std::optional<KeyCombo> fromJson(const QByteArray& data);

    // Names of the keys that type no character (Space, Return "↵", Escape "⎋", arrows, F1–F20),
    // by key code. Built once.
    static const std::map<std::uint32_t, QString>& specialKeyNames();

    // One glyph per modifier set in the mask, always in the order control "⌃", option "⌥",
    // shift "⇧", command "⌘"; other bits are ignored; empty without modifiers. This is the
    // stored vocabulary: a text shown to the user goes through DesktopWords::text, key caps use
    // keycaps().
    static QString modifierGlyphs(std::uint32_t modifiers);

    // The key caps of the combination, named as the user's keyboard names them: one per modifier,
    // in the order of modifierGlyphs ("Super", "Alt", "Shift", "Ctrl"), then keyName of the key.
    // The default history shortcut gives "Super", "Shift", "V".
    static QStringList keycaps(const KeyCombo& combo, const HotKeys& layout);

    // The key caps joined with "+": "Super+Shift+V".
    static QString text(const KeyCombo& combo, const HotKeys& layout);

    // The special key name, else the layout's character in upper case, else "Key " and the code
    // in decimal.
    static QString keyName(std::uint32_t keyCode, const HotKeys& layout);

    // What the current layout types for the key without modifiers, trimmed of white space; none
    // when the layout is unknown, the key types nothing visible, or the code is above 65535.
    static std::optional<QString> layoutCharacter(std::uint32_t keyCode, const HotKeys& layout);
};

} // namespace plim

template <> struct std::hash<plim::KeyCombo> {
    std::size_t operator()(const plim::KeyCombo& combo) const noexcept
    {
        return (std::size_t(combo.keyCode) << 32) ^ combo.modifiers;
    }
};
