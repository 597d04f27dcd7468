/*
 * Stores key combinations as JSON and turns them into text for display. The modifier glyphs and
 * the key caps both walk the modifiers in one fixed order and test the mask through maskBit, so
 * the two forms always agree on which modifiers are set. The key itself is named by falling
 * through three sources: the fixed table, the current layout, then the bare code. Reading reports
 * bad input as none, with range errors raised inside as exceptions.
 */
#include "app/foundation/KeyCombo.h"

#include "app/foundation/ModifierMask.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/ModifierKey.h"
#include "model/TextHelpers.h"
#include "platform/HotKeys.h"

#include <limits>

namespace plim {

namespace {

// Bridges two vocabularies: the stored command is the Ctrl bit and the stored control is the Super
// bit. A mask with the Super and Shift bits thus gives the glyphs "⌃⇧" and the caps "Super",
// "Shift".
constexpr std::uint32_t maskBit(ModifierKey key)
{
    switch (key) {
    case ModifierKey::control:
        return ModifierMask::super;
    case ModifierKey::option:
        return ModifierMask::alt;
    case ModifierKey::shift:
        return ModifierMask::shift;
    case ModifierKey::command:
        return ModifierMask::control;
    }
    return 0;
}

std::uint32_t readUInt32(const JsonReader& reader, std::string_view key)
{
    // Read as a signed 64-bit value so that the range test sees the real number; a direct cast
    // would turn -1 into 4294967295 and 4294967296 into 0.
    const std::int64_t value = reader.requiredInt64(key);
    if (value < 0 || value > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
        throw JsonReadError(QStringLiteral("KeyCombo: %1 out of range").arg(QLatin1String(key)));
    }
    return std::uint32_t(value);
}

} // namespace

QByteArray KeyCombo::json() const
{
    // ordered_json writes members in insertion order, so the order of these two assignments is the
    // stored order.
    nlohmann::ordered_json object;
    object["keyCode"] = keyCode;
    object["modifiers"] = modifiers;
    return JsonWriter::writeBytes(object);
}

std::optional<KeyCombo> KeyCombo::fromJson(const QByteArray& data)
{
    try {
        const nlohmann::json value = JsonReader::parseBytes(data);
        const JsonReader reader(value, "KeyCombo");
        return KeyCombo { readUInt32(reader, "keyCode"), readUInt32(reader, "modifiers") };
    } catch (const JsonReadError&) {
        // Covers the range errors of readUInt32 as well; exceptions of other types pass through to
        // the caller.
        return std::nullopt;
    }
}

const std::map<std::uint32_t, QString>& KeyCombo::specialKeyNames()
{
    static const std::map<std::uint32_t, QString> names {
        { 49, QStringLiteral("Space") },
        { 36, QStringLiteral("\u21B5") }, // Return
        { 76, QStringLiteral("\u2324") }, // Enter (keypad)
        { 48, QStringLiteral("\u21E5") }, // Tab
        { 51, QStringLiteral("\u232B") }, // Delete
        { 117, QStringLiteral("\u2326") }, // Forward Delete
        { 53, QStringLiteral("\u238B") }, // Escape
        { 123, QStringLiteral("\u2190") }, // Left Arrow
        { 124, QStringLiteral("\u2192") }, // Right Arrow
        { 126, QStringLiteral("\u2191") }, // Up Arrow
        { 125, QStringLiteral("\u2193") }, // Down Arrow
        { 115, QStringLiteral("\u2196") }, // Home
        { 119, QStringLiteral("\u2198") }, // End
        { 116, QStringLiteral("\u21DE") }, // Page Up
        { 121, QStringLiteral("\u21DF") }, // Page Down
        { 122, QStringLiteral("F1") },
        { 120, QStringLiteral("F2") },
        { 99, QStringLiteral("F3") },
        { 118, QStringLiteral("F4") },
        { 96, QStringLiteral("F5") },
        { 97, QStringLiteral("F6") },
        { 98, QStringLiteral("F7") },
        { 100, QStringLiteral("F8") },
        { 101, QStringLiteral("F9") },
        { 109, QStringLiteral("F10") },
        { 103, QStringLiteral("F11") },
        { 111, QStringLiteral("F12") },
        { 105, QStringLiteral("F13") },
        { 107, QStringLiteral("F14") },
        { 113, QStringLiteral("F15") },
        { 106, QStringLiteral("F16") },
        { 64, QStringLiteral("F17") },
        { 79, QStringLiteral("F18") },
        { 80, QStringLiteral("F19") },
        { 90, QStringLiteral("F20") },
    };
    return names;
}

QString KeyCombo::modifierGlyphs(std::uint32_t modifiers)
{
    QString glyphs;
    for (ModifierKey key : modifierKeysInGlyphOrder) {
        if (modifiers & maskBit(key)) {
            glyphs.append(modifierGlyph(key));
        }
    }
    return glyphs;
}

QStringList KeyCombo::keycaps(const KeyCombo& combo, const HotKeys& layout)
{
    QStringList caps;
    for (ModifierKey key : modifierKeysInGlyphOrder) {
        if (combo.modifiers & maskBit(key)) {
            caps.append(modifierKeyName(key));
        }
    }
    // The key comes last and is always present, so the list is never empty: key code 49 without
    // modifiers gives just "Space", and text() then adds no "+".
    caps.append(keyName(combo.keyCode, layout));
    return caps;
}

QString KeyCombo::text(const KeyCombo& combo, const HotKeys& layout)
{
    return keycaps(combo, layout).join(QLatin1Char('+'));
}

QString KeyCombo::keyName(std::uint32_t keyCode, const HotKeys& layout)
{
    const auto& special = specialKeyNames();
    // The table must win over the layout: a space typed by the layout would be trimmed to nothing,
    // and key code 49 would end up as "Key 49".
    if (const auto found = special.find(keyCode); found != special.end()) {
        return found->second;
    }
    if (const auto character = layoutCharacter(keyCode, layout)) {
        return character->toUpper();
    }
    return QStringLiteral("Key ") + QString::number(keyCode);
}

std::optional<QString> KeyCombo::layoutCharacter(std::uint32_t keyCode, const HotKeys& layout)
{
    // Tested before the layout is asked, so keyName shows code 65536 as "Key 65536".
    if (keyCode > 0xFFFF) {
        return std::nullopt;
    }
    const std::optional<QString> typed = layout.layoutCharacter(keyCode);
    if (!typed) {
        return std::nullopt;
    }
    // A key that types only white space counts as having no character, which sends keyName on to
    // its numeric fallback.
    return trimmedOrNil(*typed);
}

} // namespace plim
