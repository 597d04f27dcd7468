#include "app/history/FocusRing.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

QRectF FocusRing::strokeRect(const QRectF& face)
{
    // The stroke is centred on this edge: half of it inside, half outside.
    const double middle = room - width / 2;
    return face.adjusted(-middle, -middle, middle, middle);
}

void FocusRing::paint(QPainter& painter, const QRectF& face, double radius, const QWidget& widget)
{
    const double middle = room - width / 2;
    QPainterPath ring;
    ring.addRoundedRect(strokeRect(face), radius + middle, radius + middle);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setPen(QPen(Theme::accent().color(widget), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
    painter.restore();
}

} // namespace plim
