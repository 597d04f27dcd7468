/*
 * Draws one step of the step bar as a button: a numbered ring, or a check mark once seen, with the
 * short title below. The look set by setLook() decides both the painting and the accessible
 * description, while the step and the count stay as constructed. sizeHint() and paintEvent() share
 * the same dot size, spacing and title font, so they must change together.
 */
#include "app/onboarding/TourStepDot.h"

#include "app/foundation/Theme.h"
#include "app/foundation/ThemeFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace plim {

namespace {

QFont titleFont(bool current)
{
    return ThemeFont { 12, current ? ThemeFont::Weight::semibold : ThemeFont::Weight::medium }.font();
}

} // namespace

TourStepDot::TourStepDot(TourStep step, int count, QWidget* parent)
    : QAbstractButton(parent)
    , m_step(step)
    , m_count(count)
{
    KitAccessibleControl::install();
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Set once, since the name depends only on the step and the count; the look shows in the value
    // and the selected state.
    setAccessibleName(accessibleDescription().name);
}

void TourStepDot::setLook(Look look)
{
    if (look == m_look) {
        return;
    }
    // Taken before m_look changes, because the description is computed from it; taken later, both
    // descriptions would be equal and the change would be lost.
    const Description before = accessibleDescription();
    m_look = look;
    update();
    announceChange(*this, before, accessibleDescription());
}

QSize TourStepDot::sizeHint() const
{
    // Measured in the semibold weight of the current step whatever the look, so the dot keeps its
    // size hint when the tour moves on.
    const QFontMetricsF metrics(titleFont(true));
    const int width = int(std::ceil(std::max(haloSize, metrics.horizontalAdvance(shortTitle(m_step)))));
    return QSize(width, int(std::ceil(dotSize + labelSpacing + metrics.height())));
}

QSize TourStepDot::minimumSizeHint() const
{
    // The width may shrink below the title's, down to the halo; the height may not.
    return QSize(int(haloSize), sizeHint().height());
}

KitAccessibleControl::Description TourStepDot::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    // Steps count from 0 and people from 1: the history step, number 5, reads "Step 6 of 7,
    // History" when the count is 7.
    description.name = QStringLiteral("Step %1 of %2, %3").arg(rawValue(m_step) + 1).arg(m_count).arg(title(m_step));
    description.value = m_look == Look::seen ? QStringLiteral("seen") : QString();
    description.selectable = true;
    description.selected = m_look == Look::current;
    description.leaf = true;
    return description;
}

void TourStepDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool current = m_look == Look::current;
    const QPointF centre(width() / 2.0, dotSize / 2.0);
    const auto circle = [&centre](double diameter) {
        return QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    };
    if (current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentSoft().color(*this));
        painter.drawEllipse(circle(haloSize).intersected(QRectF(rect())));
    }
    if (m_look == Look::seen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent().color(*this));
        painter.drawEllipse(circle(dotSize));
        painter.setPen(QPen(Theme::onAccent().color(*this), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = centre;
        painter.drawPolyline(QPolygonF({ c + QPointF(-5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -3.5) }));
    } else {
        const double ring = current ? 2 : 1.5;
        painter.setBrush(Theme::card().color(*this));
        painter.setPen(QPen((current ? Theme::accent() : Theme::line()).color(*this), ring));
        // The pen straddles the outline, half of it outside. With a ring of 2 the circle is drawn
        // 2 smaller and the pen adds 1 on each side, so the outer edge is dotSize for either ring.
        painter.drawEllipse(circle(dotSize - ring));
        painter.setFont(ThemeFont { 12.5, ThemeFont::Weight::semibold }.font());
        painter.setPen((current ? Theme::accent() : Theme::inkSecondary()).color(*this));
        painter.drawText(circle(dotSize), Qt::AlignCenter, QString::number(rawValue(m_step) + 1));
    }
    painter.setFont(titleFont(current));
    painter.setPen((current ? Theme::ink() : Theme::inkSecondary()).color(*this));
    // The title gets what is left under the dot and the spacing, the same sum that sizeHint() adds
    // up.
    painter.drawText(QRectF(0, dotSize + labelSpacing, width(), height() - dotSize - labelSpacing),
        Qt::AlignHCenter | Qt::AlignTop, shortTitle(m_step));
}

} // namespace plim
