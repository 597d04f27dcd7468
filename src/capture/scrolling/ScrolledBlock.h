#pragma once

#include "model/Rect.h"

#include <QString>

namespace plim {

// One piece of text gathered while a selection scrolled.
struct ScrolledBlock {
    // In content coordinates (the screen at offset 0), or in screen coordinates when `fixed`.
    Rect frame;
    QString text;
    // The frame was placed from a settled read with that read's registered shift.
    bool exact = false;
    // The piece stays in place on screen while the content scrolls (a toolbar, a sticky header).
    bool fixed = false;
    // A line that continues the paragraph of the piece just above it.
    bool continues = false;

    bool operator==(const ScrolledBlock&) const = default;
};

// How far the text of one read reaches up and down the content without a gap, from what its area
// showed on (content coordinates, or screen coordinates of the read before they are placed): a
// scroll that keeps the area within it shows nothing that the read did not hold. A browser gives
// every row of a box that scrolls on its own; a text view gives only the lines it shows.
struct SeenSpan {
    double top = 0;
    double bottom = 0;

    bool operator==(const SeenSpan&) const = default;
};

} // namespace plim
