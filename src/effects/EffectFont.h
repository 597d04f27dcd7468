#pragma once

#include <QFont>

namespace plim {

// A font as the effects name it: the desktop's interface font or its fixed-pitch companion, a
// size in points and a weight. A value, so layouts can be computed and compared without Qt
// fonts; `toQFont` makes the font that draws it.
struct EffectFont {
    enum class Family { system, monospacedSystem };
    enum class Weight { regular, medium, semibold, bold };

    Family family = Family::system;
    double size = 13;
    Weight weight = Weight::regular;

    bool operator==(const EffectFont&) const = default;

    static constexpr EffectFont system(double size, Weight weight = Weight::regular)
    {
        return EffectFont { Family::system, size, weight };
    }
    static constexpr EffectFont monospacedSystem(double size, Weight weight = Weight::regular)
    {
        return EffectFont { Family::monospacedSystem, size, weight };
    }

    // The size is set in pixels: one point of an effect is one device-independent pixel, as on
    // the screens the geometry is computed for.
    QFont toQFont() const;
};

} // namespace plim
