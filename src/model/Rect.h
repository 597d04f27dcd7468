#pragma once

#include "model/Point.h"
#include "model/Size.h"

#include <QRectF>

namespace plim {

// A rectangle with the rules every geometry reader of the program assumes:
// - The null rectangle (origin at +infinity) stands for "no rectangle at all": the result of
//   intersecting disjoint rectangles. It is empty, contains nothing, intersects nothing, and is
//   the identity of `unionWith`. An empty rectangle (zero width or height) still has a place.
// - Negative sizes are legal; every query works on the standardized form, so {10, 0, -10, 5}
//   covers the same area as {0, 0, 10, 5}. operator== compares the stored fields as they are.
// - `contains(Point)` is closed at the min edges and open at the max edges, so tiling
//   rectangles claim every point exactly once; an empty rectangle contains no point.
// - Rectangles that only touch along an edge do not intersect. A degenerate rectangle lying
//   strictly inside another does (a zero-width caret inside a text frame).
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size)
        : origin(origin)
        , size(size)
    {
    }
    constexpr Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    static Rect null();

    bool operator==(const Rect&) const = default;

    bool isNull() const;
    bool isEmpty() const;

    // Absolute extent; the null rectangle gives 0.
    double width() const;
    double height() const;
    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;

    Rect standardized() const;
    // The smallest rectangle with whole-number edges that holds this one; null stays null.
    Rect integral() const;
    // Moves each edge inwards by dx / dy (outwards when negative); null when nothing is left
    // (a width or height below zero) or when this is null.
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    // The smallest rectangle holding both; when one of them is null, the other as it is.
    Rect unionWith(const Rect& other) const;
    // Null when the two do not overlap (touching edges included).
    Rect intersection(const Rect& other) const;
    bool intersects(const Rect& other) const;
    bool contains(Point point) const;
    // True when `other` lies within this rectangle, edges included; false when either is null.
    bool contains(const Rect& other) const;

    static Rect fromQRectF(const QRectF& rect);
    QRectF toQRectF() const;
};

} // namespace plim
