/*
 * Supplies the effects' light and dark colour pairs and picks one side of a pair for drawing.
 */
#include "effects/EffectColor.h"

namespace plim {

QColor EffectColor::resolved(std::optional<EffectAppearance> appearance) const
{
    // An absent look compares unequal to dark, so it falls to the light value without a test of
    // its own.
    return appearance == EffectAppearance::dark ? dark : light;
}

EffectColor EffectColor::withAlpha(double alpha) const
{
    // Changes a copy. An alpha of 0.5 on `label()` turns 0.85 into 0.5, not 0.425.
    EffectColor out = *this;
    out.light.setAlphaF(float(alpha));
    out.dark.setAlphaF(float(alpha));
    return out;
}

EffectColor EffectColor::label()
{
    return EffectColor { QColor::fromRgbF(0, 0, 0, 0.85f), QColor::fromRgbF(1, 1, 1, 0.85f) };
}

EffectColor EffectColor::secondaryLabel()
{
    return EffectColor { QColor::fromRgbF(0, 0, 0, 0.5f), QColor::fromRgbF(1, 1, 1, 0.55f) };
}

EffectColor EffectColor::systemOrange()
{
    return EffectColor { QColor(255, 149, 0), QColor(255, 159, 10) };
}

EffectColor EffectColor::hudBackground()
{
    return EffectColor { QColor::fromRgbF(0.965f, 0.965f, 0.965f, 0.94f),
        QColor::fromRgbF(0.14f, 0.14f, 0.15f, 0.92f) };
}

const EffectColor& effectAccentColor()
{
    static const EffectColor accent { QColor(72, 99, 235), QColor(143, 162, 255) };
    return accent;
}

} // namespace plim
