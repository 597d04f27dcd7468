/*
 * Turns pointer, keyboard and accessibility input into ordinary button clicks and supplies the
 * painting that the pieces share. Each route ends in the base button's clicked signal, so a piece
 * connects to that alone. Enter and leave events pass through one setter, which announces and
 * repaints on a real change. The painting helpers save and restore the painter, so a piece can
 * call them between its own drawing steps.
 */
#include "app/menubar/PopoverControl.h"

#include "app/foundation/Theme.h"
#include "app/menubar/PressDimStyle.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace plim {

PopoverControl::PopoverControl(QWidget* parent)
    : QAbstractButton(parent)
{
    KitAccessibleControl::install();
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

double PopoverControl::pressOpacity() const
{
    return PressDimStyle::opacity(isDown());
}

void PopoverControl::accessiblePress()
{
    if (isEnabled()) {
        click();
    }
}

bool PopoverControl::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void PopoverControl::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void PopoverControl::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void PopoverControl::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter click at once; other keys, Space among them, go to the base button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PopoverControl::setHovering(bool on)
{
    if (m_hovering != on) {
        m_hovering = on;
        emit hoveringChanged(on);
        update();
    }
}

void PopoverControl::paintFocusRing(QPainter& painter, double radius) const
{
    if (!hasFocus()) {
        return;
    }
    QPainterPath ring;
    // Inset by 1 so that the pen, 2 wide and centred on the path, covers 0 to 2 from the edge and
    // is not clipped.
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    painter.save();
    // The caller may have dimmed the painter to 0.8 for a press; the ring stays at full strength.
    painter.setOpacity(1);
    painter.setPen(QPen(Theme::accent().color(*this), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
    painter.restore();
}

void PopoverControl::paintPaperCard(
    QPainter& painter, const QRectF& shape, double radius, const QColor& fill, bool raised) const
{
    painter.save();
    const double drop = raised ? 3 : 1;
    QPainterPath shadow;
    shadow.addRoundedRect(shape.translated(0, drop), radius, radius);
    painter.fillPath(shadow, (raised ? Theme::shadowStrong() : Theme::shadow()).color(*this));
    QPainterPath card;
    card.addRoundedRect(shape, radius, radius);
    painter.fillPath(card, fill);
    // Half the 0.5 pen width, so the border's outer side meets the card's edge and the radius
    // shrinks to match.
    const double half = 0.25;
    QPainterPath border;
    border.addRoundedRect(shape.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.setPen(QPen(Theme::line().color(*this), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();
}

void PopoverControl::descriptionMayHaveChanged()
{
    // QWidget has a function of the same name that returns text; the cast picks the one returning
    // a Description.
    const Description now = static_cast<const KitAccessibleControl&>(*this).accessibleDescription();
    if (!(now == m_announced)) {
        const Description before = m_announced;
        // Stored before announcing, so a call made during the announcement finds no difference and
        // does not repeat it.
        m_announced = now;
        KitAccessibleControl::announceChange(*this, before, now);
    }
}

} // namespace plim
