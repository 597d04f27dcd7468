#include "app/history/FilterMenuRow.h"

#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

FilterMenuRow::FilterMenuRow(HistoryFilter filter, QWidget* parent)
    : QAbstractButton(parent)
    , m_filter(filter)
{
    setText(title(filter));
    setAccessibleName(title(filter));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(ThemeFont { 12.5 }.font());
}

void FilterMenuRow::setState(bool inForce, bool highlighted)
{
    m_inForce = inForce;
    m_highlighted = highlighted;
    // The filter in force reads as the checked (selected) one.
    setChecked(inForce);
    update();
}

QSize FilterMenuRow::sizeHint() const
{
    return QSize(160, 28);
}

void FilterMenuRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    if (m_highlighted) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::controlRadius, Theme::controlRadius);
        painter.fillPath(shape, Theme::hoverFill().color(appearance));
    }
    SymbolImage::paint(painter, QRectF(8 + 2, (height() - 12) / 2.0, 12, 12), symbol(m_filter), 12,
        Theme::inkSecondary().color(appearance));
    painter.setFont(font());
    painter.setPen(Theme::ink().color(appearance));
    painter.drawText(QRect(8 + 16 + 8, 0, width() - 56, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_inForce) {
        QPen pen(Theme::accent().color(appearance), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const double right = width() - 8.0;
        const double middle = height() / 2.0;
        const QPointF tick[]
            = { { right - 10, middle }, { right - 6.5, middle + 3.5 }, { right, middle - 4 } };
        painter.drawPolyline(tick, 3);
    }
}

void FilterMenuRow::enterEvent(QEnterEvent* event)
{
    emit pointed();
    QAbstractButton::enterEvent(event);
}

} // namespace plim
