/*
 * Gathers the chip's fixed look in one place as compile-time measures and fonts and as small
 * functions that build its colours, so that layout and drawing can work from the same numbers.
 */
#pragma once

#include "effects/EffectFont.h"

#include <QColor>

namespace plim {

// The measures, fonts and colours of the caption chip, in points.
struct CaptionChipStyle {
    // Leaves 6 points over the height of a keycap, or 3 above and below one that is centred.
    static constexpr double chipHeight = 22;
    static constexpr double chipCornerRadius = 6;
    static constexpr double horizontalPadding = 8;
    static constexpr double titleDetailGap = 6;
    static constexpr double dividerGap = 8;
    static constexpr double dividerWidth = 1;
    static constexpr double dividerHeight = 12;
    static constexpr double hintGap = 10;
    static constexpr double keycapVerbGap = 4;
    static constexpr double keycapHeight = 16;
    static constexpr double keycapPadding = 5;
    // Equal to `keycapHeight`, so a keycap at its minimum width is square.
    static constexpr double keycapMinimumWidth = 16;
    static constexpr double keycapCornerRadius = 4;
    // One device pixel at a scale of 2.
    static constexpr double keycapBorderWidth = 0.5;
    static constexpr double glyphBoxHeight = 12;

    static constexpr EffectFont titleFont = EffectFont::system(11, EffectFont::Weight::semibold);
    static constexpr EffectFont detailFont = EffectFont::system(11);
    static constexpr EffectFont glyphFont = EffectFont::monospacedSystem(10, EffectFont::Weight::semibold);
    static constexpr EffectFont verbFont = EffectFont::system(11);

    // Slightly see-through black; the colours below are white at different opacities, so they rely
    // on this dark ground for contrast, with the title strongest and the detail fainter than the
    // verb.
    static QColor chipBackground() { return QColor::fromRgbF(0, 0, 0, 0.82f); }
    static QColor dividerColor() { return QColor::fromRgbF(1, 1, 1, 0.2f); }
    static QColor keycapFill() { return QColor::fromRgbF(1, 1, 1, 0.14f); }
    static QColor keycapBorder() { return QColor::fromRgbF(1, 1, 1, 0.28f); }
    static QColor titleColor() { return Qt::white; }
    static QColor detailColor() { return QColor::fromRgbF(1, 1, 1, 0.6f); }
    static QColor glyphColor() { return Qt::white; }
    static QColor verbColor() { return QColor::fromRgbF(1, 1, 1, 0.75f); }
};

} // namespace plim
