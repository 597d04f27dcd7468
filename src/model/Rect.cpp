/*
 * Derives edges, centres and combined rectangles from a stored origin and a signed size.
 * Comparisons and combinations read the edges through minX(), maxX() and their vertical twins,
 * which fold a negative size, while offsetBy and the QRectF conversions carry the stored numbers
 * unchanged. Null is tested before a new rectangle is derived from this one, because arithmetic on
 * an infinite origin would yield infinities or NaN.
 */
#include "model/Rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim {

Rect Rect::null()
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return Rect(infinity, infinity, 0, 0);
}

bool Rect::isNull() const
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // One coordinate at +infinity is enough to be null; -infinity does not count.
    return origin.x == infinity || origin.y == infinity;
}

bool Rect::isEmpty() const
{
    return isNull() || size.width == 0 || size.height == 0;
}

double Rect::width() const
{
    return isNull() ? 0 : std::abs(size.width);
}

double Rect::height() const
{
    return isNull() ? 0 : std::abs(size.height);
}

double Rect::minX() const
{
    // With x 10 and width -10 this gives 0, and maxX() then adds the absolute width to give 10.
    return size.width < 0 ? origin.x + size.width : origin.x;
}

double Rect::midX() const
{
    return minX() + width() / 2;
}

double Rect::maxX() const
{
    return minX() + width();
}

double Rect::minY() const
{
    return size.height < 0 ? origin.y + size.height : origin.y;
}

double Rect::midY() const
{
    return minY() + height() / 2;
}

double Rect::maxY() const
{
    return minY() + height();
}

Rect Rect::standardized() const
{
    if (isNull()) {
        return null();
    }
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::integral() const
{
    if (isNull()) {
        return null();
    }
    const double x = std::floor(minX());
    const double y = std::floor(minY());
    // The size comes from the rounded edges, not from rounding the width: x 0.5 and width 1 span
    // 0.5 to 1.5, so the result is x 0, width 2.
    return Rect(x, y, std::ceil(maxX()) - x, std::ceil(maxY()) - y);
}

Rect Rect::insetBy(double dx, double dy) const
{
    if (isNull()) {
        return null();
    }
    const Rect inset(minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy);
    // Exactly zero is kept: width 10 inset by 5 leaves an empty rectangle with a place, while
    // inset by 6 leaves -2 and gives null.
    if (inset.size.width < 0 || inset.size.height < 0) {
        return null();
    }
    return inset;
}

Rect Rect::offsetBy(double dx, double dy) const
{
    if (isNull()) {
        return null();
    }
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
}

Rect Rect::unionWith(const Rect& other) const
{
    if (isNull()) {
        return other;
    }
    if (other.isNull()) {
        return *this;
    }
    const double x = std::min(minX(), other.minX());
    const double y = std::min(minY(), other.minY());
    return Rect(x, y, std::max(maxX(), other.maxX()) - x, std::max(maxY(), other.maxY()) - y);
}

Rect Rect::intersection(const Rect& other) const
{
    if (isNull() || other.isNull()) {
        return null();
    }
    // Strict comparisons: a shared edge is not an overlap.
    if (!(minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY())) {
        return null();
    }
    // The overlap runs from the larger min edge to the smaller max edge: 0 to 10 and 6 to 15 give
    // x 6, width 4.
    const double x = std::max(minX(), other.minX());
    const double y = std::max(minY(), other.minY());
    return Rect(x, y, std::min(maxX(), other.maxX()) - x, std::min(maxY(), other.maxY()) - y);
}

bool Rect::intersects(const Rect& other) const
{
    return !intersection(other).isNull();
}

bool Rect::contains(Point point) const
{
    return !isNull() && point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::contains(const Rect& other) const
{
    if (isNull() || other.isNull()) {
        return false;
    }
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY()
        && other.maxY() <= maxY();
}

Rect Rect::fromQRectF(const QRectF& rect)
{
    return Rect(rect.x(), rect.y(), rect.width(), rect.height());
}

QRectF Rect::toQRectF() const
{
    return QRectF(origin.x, origin.y, size.width, size.height);
}

} // namespace plim
