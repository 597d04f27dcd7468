#pragma once

#include "effects/TextMeasurer.h"

namespace plim {

// Measures with the fonts of the running Qt application (needs a QGuiApplication).
class QtTextMeasurer final : public TextMeasurer {
public:
    double width(const QString& text, const EffectFont& font) const override;
    double lineHeight(const EffectFont& font) const override;
    double ascent(const EffectFont& font) const override;
};

} // namespace plim
