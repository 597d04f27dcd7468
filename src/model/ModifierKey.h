#pragma once

#include <QChar>
#include <QString>

#include <array>
#include <optional>

namespace plim {

// The four modifier keys of the program's keyboard vocabulary, in the order their glyphs are
// written: control, option, shift, command.
//
// The glyphs are the vocabulary the key values are stored in; what the user sees names the keys
// of a PC keyboard instead, by the desktop's mapping: command is Ctrl, control is Super, option is
// Alt and shift is Shift. Every key cap and text of the program takes its words from here.
enum class ModifierKey { control, option, shift, command };

inline constexpr std::array<ModifierKey, 4> modifierKeysInGlyphOrder {
    ModifierKey::control,
    ModifierKey::option,
    ModifierKey::shift,
    ModifierKey::command,
};

// "⌃" (U+2303), "⌥" (U+2325), "⇧" (U+21E7), "⌘" (U+2318).
QChar modifierGlyph(ModifierKey key);

// "Super", "Alt", "Shift", "Ctrl".
QString modifierKeyName(ModifierKey key);

// The modifier whose glyph is `glyph`; none for any other character.
std::optional<ModifierKey> modifierKeyForGlyph(QChar glyph);

} // namespace plim
