/*
 * Derives an outline's four colours from one dynamic colour.
 */
#include "effects/OutlinePalette.h"

namespace plim {

OutlinePalette OutlinePalette::resolve(const EffectColor& color, std::optional<EffectAppearance> appearance)
{
    // Matched to the fields by position, so reordering them swaps colours.
    return OutlinePalette {
        color.resolved(appearance),
        color.withAlpha(0.07).resolved(appearance),
        color.withAlpha(0.85).resolved(appearance),
        color.withAlpha(0.1).resolved(appearance),
    };
}

} // namespace plim
