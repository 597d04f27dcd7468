/*
 * Turns the aim modifier, the aim keys and the history shortcut into text through KeyCombo;
 * nothing is kept between calls, so a caller sees a changed setting by asking again.
 */
#include "app/onboarding/TourKeyNames.h"

#include "app/foundation/AppSettings.h"

namespace plim {

QString TourKeyNames::modifierGlyphs(AimModifier modifier)
{
    return KeyCombo::modifierGlyphs(modifierMask(modifier));
}

QString TourKeyNames::modifierLabel(AimModifier modifier)
{
    switch (modifier) {
    case AimModifier::leftOption:
        // The glyphs alone do not tell the two sides apart, so the side goes in front as a word:
        // "left ⌥".
        return QStringLiteral("left ") + modifierGlyphs(modifier);
    case AimModifier::rightOption:
        return QStringLiteral("right ") + modifierGlyphs(modifier);
    default:
        return modifierGlyphs(modifier);
    }
}

QString TourKeyNames::key(const AppSettings& settings, AimKey aimKey, const HotKeys& layout)
{
    return KeyCombo::keyName(settings.keyCode(aimKey), layout);
}

QString TourKeyNames::historyShortcut(const AppSettings& settings, const HotKeys& layout)
{
    const KeyCombo combo = settings.shortcut(HotkeyAction::showHistory);
    return KeyCombo::modifierGlyphs(combo.modifiers) + KeyCombo::keyName(combo.keyCode, layout);
}

} // namespace plim
