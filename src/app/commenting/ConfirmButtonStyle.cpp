/*
 * Picks the fill, title and optional border from the theme by role and appearance, then darkens
 * whichever of them are set if the button is pressed. Nothing is stored between calls.
 */
#include "app/commenting/ConfirmButtonStyle.h"

#include "app/foundation/Theme.h"

#include <algorithm>

namespace plim {

QColor ConfirmButtonStyle::darkened(const QColor& color)
{
    // Stops at 0, since a component of 0.04 would otherwise become -0.02. A white title, at 1.0,
    // is drawn at 0.94 while pressed.
    const auto less = [](float component) { return std::max(0.0f, component - float(pressedDarkening)); };
    return QColor::fromRgbF(less(color.redF()), less(color.greenF()), less(color.blueF()), color.alphaF());
}

ConfirmButtonStyle::Look ConfirmButtonStyle::look(bool pressed, Appearance appearance) const
{
    Look look;
    look.font = ThemeFont { 12, ThemeFont::Weight::semibold, ThemeFont::Design::standard };
    if (destructive) {
        look.fill = Theme::danger().color(appearance);
        look.title = Qt::white;
    } else {
        look.fill = Theme::well().color(appearance);
        look.title = Theme::ink().color(appearance);
        look.border = Theme::line().color(appearance);
    }
    if (pressed) {
        look.fill = darkened(look.fill);
        look.title = darkened(look.title);
        if (look.border) {
            look.border = darkened(*look.border);
        }
    }
    return look;
}

} // namespace plim
