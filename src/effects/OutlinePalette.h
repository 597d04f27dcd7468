#pragma once

#include "effects/EffectColor.h"

#include <QColor>

#include <optional>

namespace plim {

// The four colours of an outline, resolved from its dynamic colour for one look: the ring's
// stroke, its faint tint, and the member boxes' stroke and fill.
struct OutlinePalette {
    QColor accent;
    QColor tint;
    QColor memberStroke;
    QColor memberFill;

    bool operator==(const OutlinePalette&) const = default;

    static OutlinePalette resolve(const EffectColor& color, std::optional<EffectAppearance> appearance);
};

} // namespace plim
