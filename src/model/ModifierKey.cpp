/*
 * Maps each modifier key to its glyph and to its display name. The lookup from a glyph tries
 * modifierGlyph on each entry of modifierKeysInGlyphOrder, so both directions share one mapping
 * and a key missing from that array is not found.
 */
#include "model/ModifierKey.h"

namespace plim {

QChar modifierGlyph(ModifierKey key)
{
    switch (key) {
    case ModifierKey::control:
        return QChar(0x2303);
    case ModifierKey::option:
        return QChar(0x2325);
    case ModifierKey::shift:
        return QChar(0x21E7);
    case ModifierKey::command:
        return QChar(0x2318);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString modifierKeyName(ModifierKey key)
{
    switch (key) {
    case ModifierKey::control:
        return QStringLiteral("Super");
    case ModifierKey::option:
        return QStringLiteral("Alt");
    case ModifierKey::shift:
        return QStringLiteral("Shift");
    case ModifierKey::command:
        return QStringLiteral("Ctrl");
    }
    return {};
}

std::optional<ModifierKey> modifierKeyForGlyph(QChar glyph)
{
    for (ModifierKey key : modifierKeysInGlyphOrder) {
        if (modifierGlyph(key) == glyph) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace plim
