/*
 * Draws a thin dashed line that takes the width its layout gives it.
 */
#include "app/history/DashedRule.h"

#include "app/foundation/Theme.h"

#include <QPainter>

namespace plim {

DashedRule::DashedRule(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void DashedRule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(Theme::line().color(*this), 1);
    // Square caps would lengthen each dash by half a pen width at both ends, making 3 on, 3 off
    // look like 4 on, 2 off.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({ 3, 3 }); // in pen widths: 3 points on, 3 off
    painter.setPen(pen);
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

} // namespace plim
