#pragma once

#include <QFont>

namespace plim {

// A font token: the desktop's font at a fixed size with a weight and a design.
struct ThemeFont {
    enum class Weight { regular, medium, semibold, bold };
    enum class Design { standard, serif, monospaced };

    double size = 13; // in device-independent pixels (the design's points)
    Weight weight = Weight::regular;
    Design design = Design::standard;

    bool operator==(const ThemeFont&) const = default;

    // The desktop's general, serif or fixed-width family at `size` pixels on a 96 dpi desktop
    // (point size = size × 0.75), so texts keep the proportions they were designed with.
    QFont font() const;
};

} // namespace plim
