#pragma once

#include "model/Size.h"

namespace plim::sim {

// How a simulated text element lays out its text (see SimTextLayout).
struct SimTextStyle {
    // The cell of an ordinary character; narrow and wide characters of a proportional style take
    // half and one and a half of its width.
    Size glyph { 8, 16 };
    // Soft line breaks after this many UTF-16 units of a line (0: lines end only after a line feed).
    int wrapColumns = 0;
    // Extra space below every line that ends in a line feed.
    double paragraphGap = 0;
    bool proportional = false;

    bool operator==(const SimTextStyle&) const = default;
};

} // namespace plim::sim
