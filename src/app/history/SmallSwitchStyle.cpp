/*
 * Computes where the knob sits and paints the switch back to front: capsule, two shadow ellipses,
 * then the knob. The painter's state is saved and restored, so a caller can go on drawing with its
 * own pen and brush.
 */
#include "app/history/SmallSwitchStyle.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

QRectF SmallSwitchStyle::knobRect(const QRectF& track, bool on)
{
    // In a track 24 wide starting at 0, the knob begins at 24 - 2 - 10 = 12 when on and at 2 when
    // off.
    const double x = on ? track.right() - knobInset - knobSide : track.left() + knobInset;
    return QRectF(x, track.top() + knobInset, knobSide, knobSide);
}

void SmallSwitchStyle::paint(QPainter& painter, const QRectF& track, bool on, const QWidget& widget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(capsule, (on ? Theme::accent() : Theme::fillSubtle()).color(widget));
    const QRectF knob = knobRect(track, on);
    painter.setPen(Qt::NoPen);
    // A shadow of a quarter black, one point down, softened by a second, wider ring.
    painter.setBrush(QColor(0, 0, 0, 32));
    painter.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(QColor(0, 0, 0, 64));
    painter.drawEllipse(knob.translated(0, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    painter.restore();
}

} // namespace plim
