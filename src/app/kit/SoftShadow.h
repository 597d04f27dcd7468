#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace plim {

// The soft shadow a shape casts: its coverage blurred (a Gaussian whose standard deviation is
// half the blur radius, as the design's shadows are specified), tinted with the shadow colour and
// moved by an offset. Pictures are kept in a small cache, since cards repaint far more often
// than they change size. Main thread.
class SoftShadow {
public:
    SoftShadow() = delete;

    // How far the blur reaches beyond the shape on every side, in points.
    static double spread(double blur);

    // Paints the shadow of `shape` (in the painter's coordinates) blurred by `blur` and moved by
    // `offset`. A shadow with no blur and no offset lies wholly under its shape: nothing is drawn.
    static void paint(
        QPainter& painter, const QPainterPath& shape, double blur, QPointF offset, const QColor& color);

    // The picture `paint` draws: the shape's bounding box grown by `spread(blur)` on every side,
    // at `scale` device pixels per point.
    static QImage picture(const QPainterPath& shape, double blur, const QColor& color, qreal scale);
};

} // namespace plim
