/*
 * Builds a toast's symbol as a small tree of vector layers. The kind selects up to three paths on
 * the 16-point grid: a tinted base, a white stroked mark and a white filled dot. Each path is
 * scaled to the requested side and wrapped in its own layer, then added to one parent, base first
 * so that the white parts lie over it.
 */
#include "effects/ToastSymbol.h"

#include "effects/ShapeLayer.h"

#include <QPainterPath>

namespace plim {

namespace {

// Marks are drawn on a 16-point grid (y up) and scaled to the symbol's side.
QPainterPath scaled(const QPainterPath& path, double side)
{
    QTransform transform;
    transform.scale(side / 16, side / 16);
    return transform.map(path);
}

// Every part gets the full symbol square as its frame, so grid coordinates line up between layers
// without offsets.
std::shared_ptr<ShapeLayer> shape(const QPainterPath& path, double side)
{
    auto layer = std::make_shared<ShapeLayer>();
    layer->setAnchorPoint(Point { 0, 0 });
    layer->setFrame(Rect(0, 0, side, side));
    layer->setPath(scaled(path, side));
    return layer;
}

} // namespace

std::shared_ptr<Layer> ToastSymbol::make(Kind kind, const QColor& tint, double side)
{
    auto symbol = std::make_shared<Layer>();
    symbol->setAnchorPoint(Point { 0, 0 });
    symbol->setFrame(Rect(0, 0, side, side));

    QPainterPath base;
    QPainterPath strokeMark;
    QPainterPath fillMark;
    switch (kind) {
    case Kind::checkmarkCircle:
        base.addEllipse(QRectF(0.5, 0.5, 15, 15));
        strokeMark.moveTo(4.6, 8.2);
        strokeMark.lineTo(7.0, 5.6);
        strokeMark.lineTo(11.6, 10.8);
        break;
    case Kind::infoCircle:
        base.addEllipse(QRectF(0.5, 0.5, 15, 15));
        strokeMark.moveTo(8, 4.2);
        strokeMark.lineTo(8, 8.4);
        // The dot is centred on x = 8 (6.9 + 2.2 / 2), in line with the stem.
        fillMark.addEllipse(QRectF(6.9, 10.2, 2.2, 2.2));
        break;
    case Kind::exclamationTriangle:
        base.moveTo(8, 15.2);
        base.lineTo(15.6, 1.2);
        base.lineTo(0.4, 1.2);
        base.closeSubpath();
        strokeMark.moveTo(8, 10.6);
        strokeMark.lineTo(8, 6.4);
        fillMark.addEllipse(QRectF(6.95, 2.6, 2.1, 2.1));
        break;
    }

    auto baseLayer = shape(base, side);
    baseLayer->setFillColor(tint);
    if (kind == Kind::exclamationTriangle) {
        // Rounded corners, as the symbol has them.
        baseLayer->setStrokeColor(tint);
        // Scaling the path leaves the pen width alone, so it is scaled here: at side 32 this gives
        // 2.4.
        baseLayer->setLineWidth(1.2 * side / 16);
        baseLayer->setLineJoin(Qt::RoundJoin);
    }
    symbol->addSublayer(baseLayer);

    auto strokeLayer = shape(strokeMark, side);
    strokeLayer->setStrokeColor(Qt::white);
    strokeLayer->setLineWidth(1.8 * side / 16);
    strokeLayer->setLineCap(Qt::RoundCap);
    strokeLayer->setLineJoin(Qt::RoundJoin);
    symbol->addSublayer(strokeLayer);

    // The check mark has no dot, so its symbol ends up with two sublayers instead of three.
    if (!fillMark.isEmpty()) {
        auto dot = shape(fillMark, side);
        dot->setFillColor(Qt::white);
        symbol->addSublayer(dot);
    }
    return symbol;
}

} // namespace plim
