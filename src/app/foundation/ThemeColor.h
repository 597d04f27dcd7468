#pragma once

#include "platform/Appearance.h"

#include <QColor>

#include <cstdint>

class QPalette;
class QWidget;

namespace plim {

// Dark when the palette's window is darker than its text, so a window given a dark palette
// draws the dark variants even while the rest of the desktop is light, and the reverse.
Appearance appearanceOf(const QPalette& palette);

// An sRGB colour: 8-bit components, alpha as a fraction.
struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    double alpha = 1;

    bool operator==(const Rgba&) const = default;

    // 0xRRGGBB with an alpha.
    static constexpr Rgba hex(std::uint32_t rgb, double alpha = 1)
    {
        return Rgba { std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), alpha };
    }
    QColor toQColor() const
    {
        return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, float(alpha));
    }
};

// A colour token: one colour for the light appearance and one for the dark. A fixed colour has
// the same value in both.
struct ThemeColor {
    Rgba light;
    Rgba dark;

    bool operator==(const ThemeColor&) const = default;

    static constexpr ThemeColor fixed(Rgba colour) { return ThemeColor { colour, colour }; }
    bool isFixed() const { return light == dark; }

    const Rgba& variant(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
    QColor color(Appearance appearance) const { return variant(appearance).toQColor(); }
    // The variant for the widget's own palette.
    QColor color(const QWidget& widget) const;
};

} // namespace plim
