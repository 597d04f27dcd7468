#pragma once

#include "effects/EffectFont.h"

#include <QString>

namespace plim {

// Measures one line of text. The program measures with Qt's fonts (QtTextMeasurer); layout
// tests use a fake with fixed widths, so the arithmetic of a layout is checked apart from the
// fonts installed. Main thread; pure for a given font set.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    // The advance width of `text` drawn on one line with `font`, in points, not rounded.
    virtual double width(const QString& text, const EffectFont& font) const = 0;

    // Ascender plus descender depth of the font, in points, not rounded.
    virtual double lineHeight(const EffectFont& font) const = 0;

    // Ascender of the font: where the baseline sits below the top of a line.
    virtual double ascent(const EffectFont& font) const = 0;
};

} // namespace plim
