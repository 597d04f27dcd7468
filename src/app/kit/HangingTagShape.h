#pragma once

#include <QPainterPath>
#include <QRectF>

namespace plim {

// The outline of a paper tag that hangs from its top-left corner: a rectangle whose top-left
// corner is rounded by `hangRadius` and the three others by `radius`, lying `inset` inside the
// rectangle it is drawn in. Insetting the shape grows `inset` and keeps the radii, which is how a
// border is stroked inside it: a stroke of width w follows the shape inset by w / 2.
// Corners are circular arcs; a radius larger than half the shrunken side is cut down to it.
struct HangingTagShape {
    double hangRadius = 0;
    double radius = 0;
    double inset = 0;

    bool operator==(const HangingTagShape&) const = default;

    QPainterPath path(const QRectF& rect) const;
    HangingTagShape insetBy(double amount) const
    {
        return HangingTagShape { hangRadius, radius, inset + amount };
    }
};

} // namespace plim
