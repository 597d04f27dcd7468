/*
 * Traces the tag's outline clockwise from the top edge, one side and one corner arc at a time,
 * ending with the hanging corner.
 */
#include "app/kit/HangingTagShape.h"

#include <algorithm>

namespace plim {

QPainterPath HangingTagShape::path(const QRectF& rect) const
{
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    // Nothing is left to draw after insetting; returning here also keeps limit positive, as the
    // clamps below need.
    if (r.width() <= 0 || r.height() <= 0) {
        return path;
    }
    // A 100 by 40 rectangle with inset 0.5 leaves 99 by 39, so radii are capped at 19.5.
    const double limit = std::min(r.width(), r.height()) / 2;
    const double hang = std::clamp(hangRadius, 0.0, limit);
    const double round = std::clamp(radius, 0.0, limit);
    path.moveTo(r.left() + hang, r.top());
    path.lineTo(r.right() - round, r.top());
    path.arcTo(r.right() - 2 * round, r.top(), 2 * round, 2 * round, 90, -90);
    path.lineTo(r.right(), r.bottom() - round);
    path.arcTo(r.right() - 2 * round, r.bottom() - 2 * round, 2 * round, 2 * round, 0, -90);
    path.lineTo(r.left() + round, r.bottom());
    path.arcTo(r.left(), r.bottom() - 2 * round, 2 * round, 2 * round, 270, -90);
    path.lineTo(r.left(), r.top() + hang);
    path.arcTo(r.left(), r.top(), 2 * hang, 2 * hang, 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace plim
