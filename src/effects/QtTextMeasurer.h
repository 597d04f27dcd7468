#pragma once

#include "effects/EffectFont.h"
#include "effects/TextMeasurer.h"

#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <vector>

namespace plim {

// Measures with the fonts of the running Qt application (needs a QGuiApplication). A caption is
// laid out again on every pointer move that brings a new element, and mostly with texts measured
// before: each font keeps its metrics, and the widths it measured last.
class QtTextMeasurer final : public TextMeasurer {
public:
    double width(const QString& text, const EffectFont& font) const override;
    double lineHeight(const EffectFont& font) const override;
    double ascent(const EffectFont& font) const override;

    // How many widths one font keeps before it forgets them all.
    static constexpr qsizetype keptWidths = 512;

private:
    struct Measured {
        EffectFont font;
        QFontMetricsF metrics;
        QHash<QString, double> widths;
        // Asked of the font's engines at every call otherwise.
        double ascent = 0;
        double descent = 0;
    };

    Measured& measured(const EffectFont& font) const;

    mutable std::vector<Measured> m_fonts;
};

} // namespace plim
