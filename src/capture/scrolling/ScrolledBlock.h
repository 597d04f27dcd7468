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

} // namespace plim
