/*
 * Derives a button's colours, font and opacity from its style and state alone, choosing base
 * colours by prominence first and then applying pressed and disabled changes by cut.
 */
#include "app/kit/PaperButtonStyle.h"

#include "app/foundation/Theme.h"

#include <algorithm>

namespace plim {

QColor PaperButtonStyle::darkened(const QColor& color)
{
    // Clamped at zero: 0.50 becomes 0.45, while 0.03 becomes 0. Alpha is left as it is.
    const auto less = [](float component) { return std::max(0.0f, component - float(pressedDarkening)); };
    return QColor::fromRgbF(less(color.redF()), less(color.greenF()), less(color.blueF()), color.alphaF());
}

PaperButtonStyle::Look PaperButtonStyle::look(
    Role role, bool pressed, bool enabled, Appearance appearance) const
{
    const bool prominent = prominence == Prominence::prominent;
    Look look;
    look.font = ThemeFont { 12, prominent ? ThemeFont::Weight::semibold : ThemeFont::Weight::medium };
    if (prominent) {
        look.fill = Theme::accent().color(appearance);
        look.title = Theme::onAccent().color(appearance);
    } else {
        look.fill = (cut == Cut::guide ? Theme::card() : Theme::well()).color(appearance);
        look.border = Theme::line().color(appearance);
        look.title = (role == Role::destructive ? Theme::danger() : Theme::ink()).color(appearance);
    }
    // The guide cut returns before the darkening below, showing a press through opacity alone.
    // Disabled wins over pressed, so a button that is both gets 0.45, not 0.8.
    if (cut == Cut::guide) {
        look.opacity = !enabled ? disabledOpacity : pressed ? guidePressedOpacity : 1;
        return look;
    }
    if (pressed) {
        look.fill = darkened(look.fill);
        look.title = darkened(look.title);
        if (look.border) {
            look.border = darkened(*look.border);
        }
    }
    look.opacity = enabled ? 1 : disabledOpacity;
    return look;
}

} // namespace plim
