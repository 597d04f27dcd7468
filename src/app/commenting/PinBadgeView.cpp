/*
 * Draws a pin's badge and passes pointer events on through onHover and onClick. configure changes
 * the number and the done state, and keeps the accessible name and the painting in step with them.
 * A flash is a chain of delayed tasks on the main queue: each run of flashStep applies one opacity
 * and posts the next, and m_flashStep is both the position in the table and, at -1, the sign that
 * nothing is flashing.
 */
#include "app/commenting/PinBadgeView.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>

#include <array>

namespace plim {

namespace {

    // Evenly spaced over 1.2 s: three blinks.
    constexpr std::array<double, 7> flashValues { 1, 0.15, 1, 0.15, 1, 0.15, 1 };
    // Seven values have six steps between them: 1.2 / 6 = 0.2 s each.
    constexpr double flashStepSeconds = 1.2 / double(flashValues.size() - 1);

} // namespace

PinBadgeView::PinBadgeView(SerialQueue& main, Appearance appearance, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_appearance(appearance)
{
    KitAccessibleControl::install();
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label());
}

QString PinBadgeView::label() const
{
    QString text = QStringLiteral("Comment %1").arg(m_number);
    if (m_done) {
        text += QStringLiteral(", done");
    }
    return text;
}

void PinBadgeView::configure(std::int64_t number, bool done)
{
    if (number == m_number && done == m_done) {
        return;
    }
    // Taken before the fields change, since announceChange is given both the old and the new
    // description.
    const Description before = accessibleDescription();
    m_number = number;
    m_done = done;
    ++m_configures;
    setAccessibleName(label());
    KitAccessibleControl::announceChange(*this, before, accessibleDescription());
    update();
}

QString PinBadgeView::text() const
{
    return m_done ? QString(QChar(0x2713)) : QString::number(m_number);
}

// "7" and the check mark get 11.5, "12" gets 10, and "123" or anything longer gets 8.5.
double PinBadgeView::fontSize(const QString& text)
{
    if (text.size() <= 1) {
        return 11.5;
    }
    return text.size() == 2 ? 10 : 8.5;
}

void PinBadgeView::flash()
{
    // Without this a step still waiting from an earlier flash would run beside the new chain, and
    // both would advance m_flashStep.
    m_flashTask.cancel();
    m_flashStep = 0;
    flashStep();
}

void PinBadgeView::flashStep()
{
    m_opacity = flashValues[std::size_t(m_flashStep)];
    update();
    // The last value is 1, so the badge ends at full opacity. The dim values came at 0.2, 0.6 and
    // 1.0 s.
    if (m_flashStep + 1 >= int(flashValues.size())) {
        m_flashStep = -1;
        m_flashTask = {};
        return;
    }
    ++m_flashStep;
    // The task may come due after the badge is destroyed; the QPointer is null by then and the
    // step is dropped.
    QPointer<PinBadgeView> self(this);
    m_flashTask = m_main.postAfter(flashStepSeconds, [self] {
        if (self) {
            self->flashStep();
        }
    });
}

KitAccessibleControl::Description PinBadgeView::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    description.name = label();
    description.leaf = true;
    return description;
}

void PinBadgeView::accessiblePress()
{
    // Runs a copy, so a handler that replaces or clears onClick does not destroy the function
    // while it is running.
    if (auto click = onClick) {
        click();
    }
}

void PinBadgeView::setOpaque(bool opaque)
{
    if (opaque != m_opaque) {
        m_opaque = opaque;
        update();
    }
}

void PinBadgeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    // The inset of 2 leaves room for the ring: its 1.5 wide pen reaches 0.75 outside the disc's
    // edge.
    const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor fill = Theme::accent().color(m_appearance);
    if (m_done) {
        constexpr float doneAlpha = 0.55f;
        if (m_opaque) {
            // Mixes the colour with white by hand, which gives what 0.55 alpha would show over
            // white: a channel of 0.2 becomes 0.2 * 0.55 + 0.45 = 0.56.
            fill = QColor::fromRgbF(fill.redF() * doneAlpha + (1 - doneAlpha), fill.greenF() * doneAlpha + (1 - doneAlpha),
                fill.blueF() * doneAlpha + (1 - doneAlpha));
        } else {
            fill.setAlphaF(doneAlpha);
        }
    }
    QColor ring(Qt::white);
    ring.setAlphaF(0.95f);
    painter.setBrush(fill);
    painter.setPen(QPen(ring, 1.5));
    painter.drawEllipse(disc);

    const QString label = text();
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSizeF(fontSize(label));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, label);
}

void PinBadgeView::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    if (auto hover = onHover) {
        hover(true);
    }
}

void PinBadgeView::leaveEvent(QEvent*)
{
    // Also false after a press, so onHover gets no `false` for that visit; whoever handles onClick
    // has to take down what onHover(true) put up.
    if (!m_hovered) {
        return;
    }
    m_hovered = false;
    if (auto hover = onHover) {
        hover(false);
    }
}

// Acts on the press of any mouse button, without waiting for the release.
void PinBadgeView::mousePressEvent(QMouseEvent* event)
{
    // The tooltip goes with the click; leaving afterwards tells nobody again.
    m_hovered = false;
    event->accept();
    if (auto click = onClick) {
        click();
    }
}

} // namespace plim
