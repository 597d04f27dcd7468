#pragma once

#include "effects/EffectAppearance.h"

#include <QColor>

#include <optional>

namespace plim {

// A dynamic colour: one value for the light look and one for the dark, picked when the colour is
// resolved for drawing. Effects keep dynamic colours and resolve them each time they repaint
// their palette, so a change of the desktop's look reaches the next effect drawn.
struct EffectColor {
    QColor light;
    QColor dark;

    bool operator==(const EffectColor&) const = default;

    static EffectColor fixed(const QColor& color) { return EffectColor { color, color }; }

    // The dark value under the dark look; the light value otherwise, also when the look is
    // unknown (no application yet).
    QColor resolved(std::optional<EffectAppearance> appearance) const;

    // Both values with their opacity replaced by `alpha` (not multiplied).
    EffectColor withAlpha(double alpha) const;

    // Text colours of the desktop, as a label and a dimmer secondary label draw them.
    static EffectColor label();
    static EffectColor secondaryLabel();
    static EffectColor systemOrange();
    // The translucent heads-up background of a toast.
    static EffectColor hudBackground();
};

// The one accent of every effect: sRGB (72, 99, 235) on the light look, (143, 162, 255) on the
// dark. The application's design tokens carry the same values in their own accent; the effects
// do not depend on them.
const EffectColor& effectAccentColor();

} // namespace plim
