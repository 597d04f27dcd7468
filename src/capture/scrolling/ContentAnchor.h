#pragma once

#include "model/Point.h"
#include "model/Rect.h"

namespace plim {

// The anchored corner of a region selection, attached to the content while it scrolls: where the
// selection began on screen (accessibility space, y down) at offset 0. A plain value.
struct ContentAnchor {
    Point initial;

    bool operator==(const ContentAnchor&) const = default;

    // Where the anchor lies on screen after the content scrolled forward by `offset`.
    Point point(double offset) const { return Point { initial.x, initial.y - offset }; }

    // The rectangle spanned by `to` and the anchor at `offset`, with a non-negative size.
    Rect rect(Point to, double offset) const;
};

} // namespace plim
