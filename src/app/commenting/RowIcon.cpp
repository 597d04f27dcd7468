/*
 * Replaces the whole QPushButton painting with a hover box and a symbol, while clicks stay with
 * the base class. Entering and leaving set one hover flag and ask for a repaint, and painting
 * reads that flag for both the box and the symbol's colour.
 */
#include "app/commenting/RowIcon.h"

#include "app/commenting/CommentGlyph.h"
#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

RowIcon::RowIcon(const QString& symbol, const QString& label, const QString& help, std::optional<QColor> tone,
    QWidget* parent)
    : QPushButton(parent)
    , m_symbol(symbol)
    , m_tone(std::move(tone))
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(boxWidth, boxHeight);
    setToolTip(help);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

QColor RowIcon::symbolColor() const
{
    if (m_tone) {
        return *m_tone;
    }
    return (m_hovering ? Theme::ink() : Theme::inkSecondary()).color(*this);
}

void RowIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(box, Theme::lineFaint().color(*this));
    }
    const double side = 11;
    // Centres an 11 by 11 square in the fixed box: with 24 by 22 the left edge is 12 - 5.5 = 6.5
    // and the top 11 - 5.5 = 5.5.
    const QRectF glyph(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    CommentGlyph::paint(painter, m_symbol, glyph, symbolColor());
}

void RowIcon::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QPushButton::enterEvent(event);
}

void RowIcon::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QPushButton::leaveEvent(event);
}

} // namespace plim
