#include "effects/LayerPainter.h"

#include "effects/Layer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace plim {

void LayerPainter::paint(QPainter& painter, const Layer& layer, double time)
{
    if (layer.isHidden()) {
        return;
    }
    const double opacity = layer.presentedValue(AnimatedProperty::opacity, time);
    if (opacity <= 0) {
        return;
    }
    const double scale = layer.presentedValue(AnimatedProperty::transformScale, time);
    const Rect bounds = layer.bounds().standardized();
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    painter.translate(layer.position().toQPointF());
    painter.scale(scale, scale);
    painter.translate(-layer.anchorPoint().x * bounds.width(), -layer.anchorPoint().y * bounds.height());
    painter.translate(-bounds.minX(), -bounds.minY());

    const QRectF box = bounds.toQRectF();
    const double radius = std::min({ layer.cornerRadius(), box.width() / 2, box.height() / 2 });
    if (layer.backgroundColor() && !box.isEmpty()) {
        QPainterPath background;
        background.addRoundedRect(box, radius, radius);
        painter.fillPath(background, *layer.backgroundColor());
    }
    layer.paintContent(painter, time);
    for (const auto& sublayer : layer.sublayers()) {
        paint(painter, *sublayer, time);
    }
    // The border is drawn inside the bounds and over the sublayers.
    if (layer.borderColor() && layer.borderWidth() > 0 && !box.isEmpty()) {
        const double w = layer.borderWidth();
        QPainterPath border;
        const QRectF inner = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const double innerRadius = std::max(radius - w / 2, 0.0);
        border.addRoundedRect(inner, innerRadius, innerRadius);
        QPen pen(*layer.borderColor());
        pen.setWidthF(w);
        painter.strokePath(border, pen);
    }
    painter.restore();
}

void LayerPainter::paintPanelContent(QPainter& painter, const Layer& content, double height, double time)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(0, height);
    painter.scale(1, -1);
    paint(painter, content, time);
    painter.restore();
}

} // namespace plim
