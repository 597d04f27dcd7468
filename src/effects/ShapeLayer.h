#pragma once

#include "effects/Layer.h"

#include <QLineF>
#include <QPainterPath>

#include <optional>
#include <vector>

namespace plim {

// A layer that fills and strokes a path (rounded rectangles, circles, curves), with a dash pattern
// and phase and a stroke end (the fraction of the path's length that is stroked). The path is in
// the layer's bounds' coordinates, y up. No fill and no stroke until set.
class ShapeLayer : public Layer {
public:
    // A crawl moves the dashes two points at a time: as fast as one point at a time, in half the
    // frames (a ring's crawl steps about 17 times a second rather than 33).
    static constexpr double dashPhaseStep = 2;

    ShapeLayer() = default;

    const QPainterPath& path() const { return m_path; }
    void setPath(const QPainterPath& path);
    // Sets the path QPainterPath::addRoundedRect makes of `rect` and `radius`, known for what it is:
    // its fill goes by whole rows between the corners where it can (LayerPainter::fillRoundedRect).
    void setRoundedRectPath(const QRectF& rect, double radius);
    // True once a path has been set, even an empty one.
    bool hasPath() const { return m_hasPath; }
    std::optional<QColor> fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<QColor> color);
    std::optional<QColor> strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<QColor> color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    // Lengths in points: on, off, on, off ...; empty for a solid line.
    const std::vector<double>& lineDashPattern() const { return m_lineDashPattern; }
    void setLineDashPattern(std::vector<double> pattern);
    double lineDashPhase() const { return m_lineDashPhase; }
    void setLineDashPhase(double phase);
    double strokeEnd() const { return m_strokeEnd; }
    void setStrokeEnd(double end);
    Qt::PenJoinStyle lineJoin() const { return m_lineJoin; }
    void setLineJoin(Qt::PenJoinStyle join);
    Qt::PenCapStyle lineCap() const { return m_lineCap; }
    void setLineCap(Qt::PenCapStyle cap);

    void paintContent(QPainter& painter, double time) const override;
    // The path's control points, with room for a stroke's joins and its antialiasing.
    QRectF contentExtent() const override;
    // The dash phase and the stroke end change the stroke alone: a band along the path as wide as
    // the line, with a pixel to spare for the antialiasing, and nothing of what the path encloses
    // away from it.
    std::optional<AnimatedArea> areaAnimatedBy(AnimatedProperty property) const override;
    // A faint fill (a ring's tint) leaves only the stroke's band solid.
    Coverage coverage() const override;
    // The dash phase is drawn in steps of `dashPhaseStep` points, and the instants between two
    // steps draw alike.
    std::optional<double> drawnStep(AnimatedProperty property) const override;
    // A dash phase a whole period of the pattern on draws the same dashes: the crawl of a ring
    // goes round the pattern's drawings, one a step.
    std::optional<qint64> drawnState(AnimatedProperty property, double time) const override;

protected:
    double modelValue(AnimatedProperty property) const override;

private:
    double drawnDashPhase(double time) const;
    // The pattern as drawn: on-off pairs (an odd pattern repeats to pair up), none shorter than a
    // hundredth of a point.
    std::vector<double> drawnDashLengths() const;
    // The path as straight segments end to end, along which a dashed line is cut into its dashes
    // and drawn as straight lines of a solid pen: Qt rasterizes those directly, where it cuts a
    // dashed path into a path of dash outlines and fills that, at several times the cost. Empty
    // where the path is no single run of segments that turn gently enough to be drawn apart (a
    // sharp corner would show the notch of a missing join).
    const std::vector<QLineF>& dashSegments() const;
    // Drops the stroke's band of every path kept, after the line changed.
    void forgetStrokeAreas();

    // What is worked out from a path, once per path (and line, for the band).
    struct PathFacts {
        QPainterPath path;
        // The band the stroke covers.
        std::optional<AnimatedArea> strokeArea;
        std::optional<std::vector<QLineF>> dashSegments;
    };
    // The facts of the last few paths before this one, the most recent first: a ring that goes to
    // and fro between two elements' frames works each out once.
    static constexpr std::size_t keptPaths = 3;

    QPainterPath m_path;
    // The rectangle and corner radius the path was made of, when it was set as a rounded rectangle.
    struct RoundedRect {
        QRectF rect;
        double radius = 0;
    };
    std::optional<RoundedRect> m_roundedRect;
    mutable std::optional<AnimatedArea> m_strokeArea;
    mutable std::optional<std::vector<QLineF>> m_dashSegments;
    std::vector<PathFacts> m_earlierPaths;
    bool m_hasPath = false;
    std::optional<QColor> m_fillColor;
    std::optional<QColor> m_strokeColor;
    double m_lineWidth = 1;
    std::vector<double> m_lineDashPattern;
    double m_lineDashPhase = 0;
    double m_strokeEnd = 1;
    Qt::PenJoinStyle m_lineJoin = Qt::MiterJoin;
    Qt::PenCapStyle m_lineCap = Qt::FlatCap;
};

// The first `fraction` (0 to 1) of the path's length, as straight segments.
QPainterPath leadingPart(const QPainterPath& path, double fraction);

} // namespace plim
