/*
 * Paints a push button by hand in the colours and font that ConfirmButtonStyle works out. Each
 * paint asks look() again with the pressed state and palette of that moment, so no colours are
 * kept that could go stale. Measuring and drawing both use the button's own text.
 */
#include "app/commenting/ConfirmButton.h"

#include "app/foundation/ThemeColor.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

ConfirmButton::ConfirmButton(const QString& title, bool destructive, QWidget* parent)
    : QPushButton(title, parent)
    , m_style { destructive }
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    // The style gives one font for every state, so these arguments don't matter; sizeHint measures
    // with the font set here.
    setFont(m_style.look(false, Appearance::light).font.font());
}

ConfirmButtonStyle::Look ConfirmButton::look() const
{
    return m_style.look(isDown(), appearanceOf(palette()));
}

QSize ConfirmButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * ConfirmButtonStyle::sidePadding)),
        int(ConfirmButtonStyle::height));
}

void ConfirmButton::paintEvent(QPaintEvent*)
{
    const ConfirmButtonStyle::Look current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, ConfirmButtonStyle::radius, ConfirmButtonStyle::radius);
    painter.fillPath(shape, current.fill);
    if (current.border) {
        // A pen straddles its path, so the edge moves in by 0.5 and its radius drops to 7.5;
        // otherwise its outer half would be clipped.
        const double half = ConfirmButtonStyle::borderWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(half, half, -half, -half), ConfirmButtonStyle::radius - half,
            ConfirmButtonStyle::radius - half);
        painter.setPen(QPen(*current.border, ConfirmButtonStyle::borderWidth));
        painter.drawPath(edge);
    }
    painter.setFont(current.font.font());
    painter.setPen(current.title);
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace plim
