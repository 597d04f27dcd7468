/*
 * Paints a push button from a look worked out afresh from its current state, and leaves the focus
 * ring to a separate OuterLayer beneath it. Size, font and painting all come from look() and the
 * style's measures, so no pressed or disabled look is cached. Focus events only switch the layer's
 * ring on and off.
 */
#include "app/kit/PaperButton.h"

#include "app/kit/OuterLayer.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace plim {

// Only the prominence is given, so the style keeps its default cut, Cut::paper.
PaperButton::PaperButton(const QString& title, PaperButtonStyle::Prominence prominence,
    PaperButtonStyle::Role role, QWidget* parent)
    : PaperButton(title, PaperButtonStyle { prominence }, role, parent)
{
}

PaperButton::PaperButton(
    const QString& title, PaperButtonStyle style, PaperButtonStyle::Role role, QWidget* parent)
    : QPushButton(title, parent)
    , m_style(style)
    , m_role(role)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Set once: the look's font depends only on prominence, which does not change after
    // construction.
    setFont(look().font.font());
    m_outer = new OuterLayer(*this, m_style.cornerRadius());
}

PaperButton::~PaperButton()
{
    // The layer's Qt parent is the caster's host, not this button, so it has to be deleted here.
    // If the host has already destroyed it, the QPointer is null and the delete does nothing.
    delete m_outer;
}

PaperButtonStyle::Look PaperButton::look() const
{
    return m_style.look(m_role, isDown(), isEnabled(), appearanceOf(palette()));
}

QSize PaperButton::sizeHint() const
{
    const QFontMetricsF metrics(look().font.font());
    // A 40-wide label gives 40 + 2 * 11 = 62 in the paper cut and 40 + 2 * 12 = 64 in the guide
    // cut. The height grows past the style's least height only when the font is taller.
    const double width = metrics.horizontalAdvance(text()) + 2 * m_style.sidePaddingWidth();
    const double height = std::max(m_style.leastHeight(), metrics.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

bool PaperButton::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void PaperButton::keyPressEvent(QKeyEvent* event)
{
    // QPushButton itself answers Enter only as a default or auto-default button, so it is handled
    // here. Space goes on to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PaperButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    m_outer->setFocusRing(true);
}

void PaperButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    m_outer->setFocusRing(false);
}

void PaperButton::paintEvent(QPaintEvent*)
{
    const PaperButtonStyle::Look current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(current.opacity);
    const QRectF bounds(rect());
    QPainterPath shape;
    const double radius = m_style.cornerRadius();
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, current.fill);
    if (current.border) {
        const double half = PaperButtonStyle::borderWidth / 2;
        QPainterPath border;
        // Moved in by half the border width, so the stroke stays within the widget and is not cut
        // off at its edge.
        border.addRoundedRect(bounds.adjusted(half, half, -half, -half), radius - half, radius - half);
        painter.setPen(QPen(*current.border, PaperButtonStyle::borderWidth));
        painter.drawPath(border);
    }
    painter.setFont(current.font.font());
    painter.setPen(current.title);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

} // namespace plim
