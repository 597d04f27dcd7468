/*
 * Answers text measurements from a per-font cache, so Qt is asked for metrics when a font is new
 * and for an advance when that font holds no width for the text.
 */
#include "effects/QtTextMeasurer.h"

namespace plim {

// The reference points into m_fonts, which push_back may reallocate, so it must not be kept across
// a call with another font.
QtTextMeasurer::Measured& QtTextMeasurer::measured(const EffectFont& font) const
{
    for (Measured& known : m_fonts) {
        if (known.font == font) {
            return known;
        }
    }
    const QFontMetricsF metrics(font.toQFont());
    m_fonts.push_back(Measured { font, metrics, {}, metrics.ascent(), metrics.descent() });
    return m_fonts.back();
}

double QtTextMeasurer::width(const QString& text, const EffectFont& font) const
{
    Measured& known = measured(font);
    const auto found = known.widths.constFind(text);
    if (found != known.widths.constEnd()) {
        return *found;
    }
    // At 512 entries the table is emptied, and the next new text starts it again.
    if (known.widths.size() >= keptWidths) {
        known.widths.clear();
    }
    const double advance = known.metrics.horizontalAdvance(text);
    known.widths.insert(text, advance);
    return advance;
}

double QtTextMeasurer::lineHeight(const EffectFont& font) const
{
    const Measured& known = measured(font);
    return known.ascent + known.descent;
}

double QtTextMeasurer::ascent(const EffectFont& font) const
{
    return measured(font).ascent;
}

} // namespace plim
