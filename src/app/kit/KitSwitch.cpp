/*
 * Turns presses into writes to a bound boolean and paints the value read back from it. Mouse,
 * Space, Enter and the accessibility press go through Qt's clicked signal, which runs toggle();
 * that writes the binding and calls sync(). Painting and the accessible description use the cached
 * m_on, refreshed only in the constructor and in sync().
 */
#include "app/kit/KitSwitch.h"

#include "app/foundation/Theme.h"
#include "app/kit/OuterLayer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {

// Room around the track for the focus ring.
constexpr double ringRoom = OuterLayer::focusRingWidth;

} // namespace

KitSwitch::KitSwitch(const QString& accessibleTitle, Binding<bool> isOn, QWidget* parent)
    : QAbstractButton(parent)
    , m_binding(std::move(isOn))
{
    KitAccessibleControl::install();
    setAccessibleName(accessibleTitle);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read directly rather than through sync(), so the starting value is not announced as a
    // change.
    m_on = m_binding.get();
    connect(this, &QAbstractButton::clicked, this, &KitSwitch::toggle);
}

void KitSwitch::toggle()
{
    // Flips what the binding holds, not m_on: if the value turned true elsewhere while m_on is
    // still false, a click writes false. sync() then shows whatever the binding really holds after
    // the write.
    m_binding.set(!m_binding.get());
    sync();
}

void KitSwitch::sync()
{
    // Taken before m_on is refreshed, because the description is built from m_on.
    const Description before = accessibleDescription();
    m_on = m_binding.get();
    update();
    announceChange(*this, before, accessibleDescription());
}

QSize KitSwitch::sizeHint() const
{
    // 32 by 18 plus 3 on each side gives 38 by 24.
    return QSize(
        int(std::ceil(trackSize.width() + 2 * ringRoom)), int(std::ceil(trackSize.height() + 2 * ringRoom)));
}

QRectF KitSwitch::trackRect() const
{
    return QRectF(
        QPointF(width() / 2.0 - trackSize.width() / 2, height() / 2.0 - trackSize.height() / 2), trackSize);
}

KitAccessibleControl::Description KitSwitch::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::CheckBox;
    description.name = accessibleName();
    description.checkable = true;
    description.checked = m_on;
    return description;
}

bool KitSwitch::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void KitSwitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void KitSwitch::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void KitSwitch::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void KitSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    const QRectF track = trackRect();
    const double radius = track.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(track, radius, radius);
    if (m_on) {
        painter.fillPath(shape, Theme::accent().color(*this));
    } else {
        painter.fillPath(shape, Theme::fillSubtle().color(*this));
        QPainterPath border;
        // Inset by half the pen width, so the 1-wide stroke stays inside the track.
        border.addRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(Theme::line().color(*this), 1));
        painter.drawPath(border);
    }
    // The knob is 18 - 2 * 2 = 14 wide. At the hinted width of 38 the track runs from 3 to 35, so
    // the knob starts at 5 when off and at 19 when on.
    const double knob = track.height() - 2 * knobInset;
    const double x = m_on ? track.right() - knobInset - knob : track.left() + knobInset;
    const QRectF knobRect(x, track.top() + knobInset, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::shadow().color(*this));
    painter.drawEllipse(knobRect.translated(0, 0.5));
    // The knob stays paper-white in both looks, as the desktop's own switches do.
    painter.setBrush(Theme::card().light.toQColor());
    painter.drawEllipse(knobRect);
    if (hasFocus()) {
        // Lifts the dimming of a disabled switch, which would otherwise carry over to the ring.
        painter.setOpacity(1);
        OuterLayer::paintFocusRing(painter, track, radius, *this);
    }
}

} // namespace plim
