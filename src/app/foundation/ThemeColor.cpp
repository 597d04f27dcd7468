/*
 * Chooses between a token's light and dark variants by comparing two lightness values from a
 * palette; a tie counts as light.
 */
#include "app/foundation/ThemeColor.h"

#include <QPalette>
#include <QWidget>

namespace plim {

Appearance appearanceOf(const QPalette& palette)
{
    // Both colours come from the Active group, so a window losing focus can't flip its appearance.
    const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
    const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
    return window < text ? Appearance::dark : Appearance::light;
}

QColor ThemeColor::color(const QWidget& widget) const
{
    return color(appearanceOf(widget.palette()));
}

} // namespace plim
