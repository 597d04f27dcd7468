#pragma once

#include "model/Point.h"

#include <QPointF>

#include <functional>

namespace plim {

// How the input backend turns the root window's native pixels into the accessibility space and
// back. The screens backend knows the first monitor's corner and the scale; without it, native
// pixels are points (one monitor at the origin, scale 1).
struct X11PointMapping {
    std::function<Point(QPointF native)> toAccessibility;
    std::function<QPointF(Point accessibility)> toNative;

    Point accessibility(QPointF native) const
    {
        return toAccessibility ? toAccessibility(native) : Point { native.x(), native.y() };
    }
    QPointF native(Point point) const { return toNative ? toNative(point) : QPointF(point.x, point.y); }
};

} // namespace plim
