/*
 * Draws the button itself rather than leaving it to the style: paintEvent asks boxColor for the
 * fill and symbolColor for the glyph. Both look at the checked state first and only then at hover
 * and enabled, so an on button looks the same with or without the pointer. setOn and the enter and
 * leave handlers change that state and ask for a repaint.
 */
#include "app/commenting/HeaderButton.h"

#include "app/commenting/CommentGlyph.h"
#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

HeaderButton::HeaderButton(const QString& symbol, const QString& label, QWidget* parent)
    : QPushButton(parent)
    , m_symbol(symbol)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(boxWidth, boxHeight);
    setToolTip(label);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
}

void HeaderButton::setOn(bool on)
{
    // Has to come first: setChecked does nothing on a button that is not checkable. Clicks still
    // cannot toggle it, since nextCheckState is empty.
    setCheckable(true);
    setChecked(on);
    update();
}

QColor HeaderButton::symbolColor() const
{
    if (isOn()) {
        return Theme::onAccent().color(*this);
    }
    return (m_hovering && isEnabled() ? Theme::ink() : Theme::inkSecondary()).color(*this);
}

std::optional<QColor> HeaderButton::boxColor() const
{
    if (isOn()) {
        return Theme::accent().color(*this);
    }
    if (m_hovering && isEnabled()) {
        return Theme::lineFaint().color(*this);
    }
    return std::nullopt;
}

void HeaderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    if (const std::optional<QColor> box = boxColor()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::controlRadius, Theme::controlRadius);
        painter.fillPath(path, *box);
    }
    // Centred in the box: (28 - 12.5) / 2 = 7.75 from the left and (26 - 12.5) / 2 = 6.75 from the
    // top.
    const QRectF glyph(
        QPointF(width() / 2.0 - symbolSize / 2, height() / 2.0 - symbolSize / 2), QSizeF(symbolSize, symbolSize));
    CommentGlyph::paint(painter, m_symbol, glyph, symbolColor());
}

void HeaderButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QPushButton::enterEvent(event);
}

void HeaderButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QPushButton::leaveEvent(event);
}

} // namespace plim
