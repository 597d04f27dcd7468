/*
 * Checks a keyboard's side flags against the keys an aim modifier needs, and builds the mask its
 * hot keys register with.
 */
#include "app/foundation/AimModifierKeys.h"

namespace plim {

std::optional<QString> missingKeys(AimModifier modifier, EventFlags keyboardKeys)
{
    const bool leftAlt = (keyboardKeys & EventFlag::leftAlt) != 0;
    const bool rightAlt = (keyboardKeys & EventFlag::rightAlt) != 0;
    // Either side will do for Super and Ctrl. Alt is kept apart by side because leftOption and
    // rightOption each need one particular key.
    const bool super = (keyboardKeys & (EventFlag::leftSuper | EventFlag::rightSuper)) != 0;
    const bool ctrl = (keyboardKeys & (EventFlag::leftControl | EventFlag::rightControl)) != 0;
    const auto none = [](const char* key) {
        return std::optional<QString>(QStringLiteral("This keyboard has no %1 key.").arg(QLatin1String(key)));
    };
    switch (modifier) {
    case AimModifier::leftOption:
        return leftAlt ? std::nullopt : none("left Alt");
    case AimModifier::rightOption:
        return rightAlt ? std::nullopt : none("right Alt");
    case AimModifier::option:
        return leftAlt || rightAlt ? std::nullopt : none("Alt");
    case AimModifier::control:
        return super ? std::nullopt : none("Super");
    case AimModifier::optionCommand:
        // With both keys missing, only the one tested first is named: Alt here, Super for
        // controlOption.
        if (!leftAlt && !rightAlt) {
            return none("Alt");
        }
        return ctrl ? std::nullopt : none("Ctrl");
    case AimModifier::controlOption:
        if (!super) {
            return none("Super");
        }
        return leftAlt || rightAlt ? std::nullopt : none("Alt");
    }
    return std::nullopt;
}

std::uint32_t hotKeyModifiers(AimModifier modifier)
{
    // controlOption and optionCommand go without the extra bit, although either Alt key satisfies
    // them in missingKeys(). For option the result is its plain mask with 0x4000 added.
    const bool rightAlt = modifier == AimModifier::rightOption || modifier == AimModifier::option;
    return modifierMask(modifier) | (rightAlt ? rightOptionHotKeyBit : 0);
}

} // namespace plim
