#include "effects/ShapeLayer.h"

#include "effects/LayerPainter.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace plim {

namespace {

// The dashes of `pattern` (on, off, on, off ... in points) along segments laid end to end, the
// pattern `phase` points in at the first segment's start, as Qt's dashed stroke of a path lays
// them; a dash across a segment's end goes on along the next one, in one piece per segment.
std::vector<QLineF> dashesAlong(const std::vector<QLineF>& segments, const std::vector<double>& pattern, double phase)
{
    std::vector<QLineF> dashes;
    double period = 0;
    for (double length : pattern) {
        period += length;
    }
    if (pattern.empty() || period <= 0) {
        return dashes;
    }
    // Where the pattern stands at the start: which of its lengths, and how much of it is left.
    double into = std::fmod(phase, period);
    if (into < 0) {
        into += period;
    }
    std::size_t index = 0;
    while (into >= pattern[index]) {
        into -= pattern[index];
        index = (index + 1) % pattern.size();
    }
    double left = pattern[index] - into;
    for (const QLineF& segment : segments) {
        const double length = segment.length();
        double at = 0;
        while (at < length) {
            const double step = std::min(left, length - at);
            if (index % 2 == 0 && step > 0) {
                dashes.emplace_back(segment.pointAt(at / length), segment.pointAt((at + step) / length));
            }
            at += step;
            left -= step;
            if (left <= 0) {
                index = (index + 1) % pattern.size();
                left = pattern[index];
            }
        }
    }
    return dashes;
}

} // namespace

void ShapeLayer::setPath(const QPainterPath& path)
{
    if (!m_hasPath || path != m_path) {
        if (m_strokeArea || m_dashSegments) {
            m_earlierPaths.insert(m_earlierPaths.begin(),
                PathFacts { m_path, std::exchange(m_strokeArea, std::nullopt), std::exchange(m_dashSegments, std::nullopt) });
        }
        const auto known = std::find_if(m_earlierPaths.begin(), m_earlierPaths.end(),
            [&path](const PathFacts& facts) { return facts.path == path; });
        if (known != m_earlierPaths.end()) {
            m_strokeArea = std::move(known->strokeArea);
            m_dashSegments = std::move(known->dashSegments);
            m_earlierPaths.erase(known);
        }
        if (m_earlierPaths.size() > keptPaths) {
            m_earlierPaths.resize(keptPaths);
        }
    }
    m_path = path;
    m_hasPath = true;
    m_roundedRect.reset();
    noteWrite();
}

void ShapeLayer::setRoundedRectPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    setPath(path);
    m_roundedRect = RoundedRect { rect, radius };
}

void ShapeLayer::forgetStrokeAreas()
{
    m_strokeArea.reset();
    for (PathFacts& facts : m_earlierPaths) {
        facts.strokeArea.reset();
    }
}

void ShapeLayer::setFillColor(std::optional<QColor> color)
{
    m_fillColor = color;
    noteWrite();
}

void ShapeLayer::setStrokeColor(std::optional<QColor> color)
{
    m_strokeColor = color;
    noteWrite();
}

void ShapeLayer::setLineWidth(double width)
{
    if (width != m_lineWidth) {
        forgetStrokeAreas();
    }
    m_lineWidth = width;
    noteWrite();
}

void ShapeLayer::setLineDashPattern(std::vector<double> pattern)
{
    m_lineDashPattern = std::move(pattern);
    noteWrite();
}

void ShapeLayer::setLineDashPhase(double phase)
{
    m_lineDashPhase = phase;
    noteWrite();
}

void ShapeLayer::setStrokeEnd(double end)
{
    m_strokeEnd = end;
    noteWrite();
}

void ShapeLayer::setLineJoin(Qt::PenJoinStyle join)
{
    if (join != m_lineJoin) {
        forgetStrokeAreas();
    }
    m_lineJoin = join;
    noteWrite();
}

void ShapeLayer::setLineCap(Qt::PenCapStyle cap)
{
    if (cap != m_lineCap) {
        forgetStrokeAreas();
    }
    m_lineCap = cap;
    noteWrite();
}

double ShapeLayer::modelValue(AnimatedProperty property) const
{
    switch (property) {
    case AnimatedProperty::lineDashPhase:
        return m_lineDashPhase;
    case AnimatedProperty::strokeEnd:
        return m_strokeEnd;
    default:
        return Layer::modelValue(property);
    }
}

QPainterPath leadingPart(const QPainterPath& path, double fraction)
{
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    double total = 0;
    for (const QPolygonF& polygon : polygons) {
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            total += QLineF(polygon[i - 1], polygon[i]).length();
        }
    }
    double remaining = total * std::clamp(fraction, 0.0, 1.0);
    QPainterPath out;
    for (const QPolygonF& polygon : polygons) {
        if (polygon.isEmpty() || remaining <= 0) {
            break;
        }
        out.moveTo(polygon.front());
        for (qsizetype i = 1; i < polygon.size() && remaining > 0; ++i) {
            const QLineF segment(polygon[i - 1], polygon[i]);
            if (segment.length() <= remaining) {
                out.lineTo(polygon[i]);
                remaining -= segment.length();
            } else {
                out.lineTo(segment.pointAt(remaining / segment.length()));
                remaining = 0;
            }
        }
    }
    return out;
}

std::optional<Layer::AnimatedArea> ShapeLayer::areaAnimatedBy(AnimatedProperty property) const
{
    if (property != AnimatedProperty::lineDashPhase && property != AnimatedProperty::strokeEnd) {
        return Layer::areaAnimatedBy(property);
    }
    if (m_strokeArea) {
        return m_strokeArea;
    }
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(m_lineWidth, 0.0) + 2);
    stroker.setJoinStyle(m_lineJoin);
    stroker.setCapStyle(m_lineCap);
    const QPainterPath stroke = stroker.createStroke(m_path);
    AnimatedArea area { stroke.boundingRect(), {} };
    // What the stroke encloses away from it is left out: for a ring, the middle. The largest
    // rectangle in from the stroke's edge that the stroke misses is found by doubling steps, then
    // by halving the step back towards the last inset that touched it, to within a quarter point.
    // Where the corners are round that rectangle stays clear of them and so keeps away from the
    // straight sides too; a wide and a tall rectangle, each well in from the corners, come out to
    // the sides. A frame of the ants then repaints a band hardly wider than the line.
    const QRectF outer = area.outer;
    const auto inset = [&outer](double dx, double dy) { return outer.adjusted(dx, dy, -dx, -dy); };
    // The smallest inset in [touching, missing] at which `inner(inset)` misses the stroke.
    const auto closest = [&stroke](double touching, double missing, const auto& inner) {
        while (missing - touching > 0.25) {
            const double middle = (touching + missing) / 2;
            (stroke.intersects(inner(middle)) ? touching : missing) = middle;
        }
        return missing;
    };
    const double smallest = std::min(outer.width(), outer.height());
    double touching = 0;
    for (double step = std::max(m_lineWidth, 1.0) + 2; 2 * step < smallest; step *= 2) {
        if (stroke.intersects(inset(step, step))) {
            touching = step;
            continue;
        }
        const double even = closest(touching, step, [&](double d) { return inset(d, d); });
        area.inner.push_back(inset(even, even));
        const double wide = std::max(even, outer.width() / 4);
        const double tall = std::max(even, outer.height() / 4);
        if (wide > even && !stroke.intersects(inset(wide, even))) {
            const double side = closest(0, even, [&](double d) { return inset(wide, d); });
            area.inner.push_back(inset(wide, side));
        }
        if (tall > even && !stroke.intersects(inset(even, tall))) {
            const double side = closest(0, even, [&](double d) { return inset(d, tall); });
            area.inner.push_back(inset(side, tall));
        }
        break;
    }
    m_strokeArea = area;
    return area;
}

Layer::Coverage ShapeLayer::coverage() const
{
    // The background and border as any layer's; the path's fill and stroke here.
    Coverage coverage = boxCoverage();
    if (m_path.isEmpty()) {
        return coverage;
    }
    if (m_fillColor && m_fillColor->alphaF() > faintestFill) {
        coverage.solid.push_back(AnimatedArea { contentExtent(), {} });
        return coverage;
    }
    if (m_fillColor) {
        coverage.faintAlpha = m_fillColor->alphaF();
    }
    if (m_strokeColor && m_lineWidth > 0) {
        if (const std::optional<AnimatedArea> band = areaAnimatedBy(AnimatedProperty::lineDashPhase)) {
            coverage.solid.push_back(*band);
        } else {
            coverage.solid.push_back(AnimatedArea { contentExtent(), {} });
        }
    }
    return coverage;
}

std::optional<double> ShapeLayer::drawnStep(AnimatedProperty property) const
{
    return property == AnimatedProperty::lineDashPhase ? std::optional<double>(dashPhaseStep) : std::nullopt;
}

std::optional<qint64> ShapeLayer::drawnState(AnimatedProperty property, double time) const
{
    const std::optional<qint64> state = Layer::drawnState(property, time);
    if (!state || property != AnimatedProperty::lineDashPhase) {
        return state;
    }
    double period = 0;
    for (double length : drawnDashLengths()) {
        period += length;
    }
    // Phases are whole steps: they come round again after a period of whole steps.
    const auto steps = qint64(std::llround(period / dashPhaseStep));
    if (steps <= 0 || double(steps) * dashPhaseStep != period) {
        return state;
    }
    return ((*state % steps) + steps) % steps;
}

double ShapeLayer::drawnDashPhase(double time) const
{
    return dashPhaseStep * std::round(presentedValue(AnimatedProperty::lineDashPhase, time) / dashPhaseStep);
}

std::vector<double> ShapeLayer::drawnDashLengths() const
{
    std::vector<double> lengths = m_lineDashPattern;
    if (lengths.size() % 2 != 0) {
        lengths.insert(lengths.end(), m_lineDashPattern.begin(), m_lineDashPattern.end());
    }
    for (double& length : lengths) {
        length = std::max(length, 0.01);
    }
    return lengths;
}

QRectF ShapeLayer::contentExtent() const
{
    if (m_path.isEmpty()) {
        return {};
    }
    // A miter join reaches out up to the pen's miter limit (2) times half the line width.
    const double margin = (m_strokeColor ? std::max(m_lineWidth, 0.0) : 0.0) + 2;
    return m_path.controlPointRect().adjusted(-margin, -margin, margin, margin);
}

void ShapeLayer::paintContent(QPainter& painter, double time) const
{
    if (m_path.isEmpty()) {
        return;
    }
    if (m_fillColor && m_roundedRect) {
        LayerPainter::fillRoundedRect(
            painter, m_path, m_roundedRect->rect, m_roundedRect->radius, *m_fillColor);
    } else if (m_fillColor) {
        LayerPainter::fillPath(painter, m_path, *m_fillColor);
    }
    const double end = presentedValue(AnimatedProperty::strokeEnd, time);
    if (!m_strokeColor || m_lineWidth <= 0 || end <= 0) {
        return;
    }
    QPen pen(*m_strokeColor);
    pen.setWidthF(m_lineWidth);
    pen.setJoinStyle(m_lineJoin);
    pen.setCapStyle(m_lineCap);
    if (m_lineDashPattern.empty()) {
        painter.strokePath(end >= 1 ? m_path : leadingPart(m_path, end), pen);
        return;
    }
    const std::vector<double> lengths = drawnDashLengths();
    const double phase = drawnDashPhase(time);
    // A round cap would be drawn at both ends of every piece of a dash, not only at the dash's.
    if (end >= 1 && m_lineCap != Qt::RoundCap && !dashSegments().empty()) {
        // Each dash as straight lines of a solid pen, which Qt rasterizes directly.
        const std::vector<QLineF> dashes = dashesAlong(dashSegments(), lengths, phase);
        painter.setPen(pen);
        painter.drawLines(dashes.data(), int(dashes.size()));
        return;
    }
    // Qt wants the pattern and its offset counted in line widths.
    QList<qreal> pattern;
    for (double length : lengths) {
        pattern.append(length / m_lineWidth);
    }
    pen.setDashPattern(pattern);
    pen.setDashOffset(phase / m_lineWidth);
    painter.strokePath(end >= 1 ? m_path : leadingPart(m_path, end), pen);
}

const std::vector<QLineF>& ShapeLayer::dashSegments() const
{
    if (m_dashSegments) {
        return *m_dashSegments;
    }
    m_dashSegments.emplace();
    // Flattened finer than Qt flattens a curve by default, so a round corner turns by a few
    // degrees at each point and stays round at twice the pixel density.
    constexpr double finer = 8;
    constexpr double sharpestTurn = 20;
    const QList<QPolygonF> parts = m_path.toSubpathPolygons(QTransform::fromScale(finer, finer));
    // A path of several parts starts its dashes again at each.
    if (parts.size() != 1) {
        return *m_dashSegments;
    }
    std::vector<QLineF> segments;
    const QPolygonF& points = parts.front();
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QLineF segment(points[i - 1] / finer, points[i] / finer);
        if (segment.p1() == segment.p2()) {
            continue;
        }
        if (!segments.empty()) {
            const double turn = segments.back().angleTo(segment);
            if (std::min(turn, 360 - turn) > sharpestTurn) {
                return *m_dashSegments;
            }
        }
        segments.push_back(segment);
    }
    *m_dashSegments = std::move(segments);
    return *m_dashSegments;
}

} // namespace plim
