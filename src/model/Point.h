#pragma once

#include <QPointF>

namespace plim {

// A position in one of the two coordinate spaces (see CoordinateSpace.h); which one is up to the
// holder, since the numbers alone do not say.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;

    static Point fromQPointF(const QPointF& point) { return Point { point.x(), point.y() }; }
    QPointF toQPointF() const { return QPointF(x, y); }
};

} // namespace plim
