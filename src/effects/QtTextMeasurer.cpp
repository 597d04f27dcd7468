#include "effects/QtTextMeasurer.h"

#include <QFontMetricsF>

namespace plim {

double QtTextMeasurer::width(const QString& text, const EffectFont& font) const
{
    return QFontMetricsF(font.toQFont()).horizontalAdvance(text);
}

double QtTextMeasurer::lineHeight(const EffectFont& font) const
{
    const QFontMetricsF metrics(font.toQFont());
    return metrics.ascent() + metrics.descent();
}

double QtTextMeasurer::ascent(const EffectFont& font) const
{
    return QFontMetricsF(font.toQFont()).ascent();
}

} // namespace plim
