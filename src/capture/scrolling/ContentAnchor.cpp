/*
 * Spans the selection rectangle between moved anchor and pointer; minima and absolute differences
 * allow either corner order.
 */
#include "capture/scrolling/ContentAnchor.h"

#include <algorithm>
#include <cmath>

namespace plim {

Rect ContentAnchor::rect(Point to, double offset) const
{
    const Point from = point(offset);
    return Rect(
        std::min(from.x, to.x), std::min(from.y, to.y), std::abs(from.x - to.x), std::abs(from.y - to.y));
}

} // namespace plim
