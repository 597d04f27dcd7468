/*
 * Draws one option's label and turns clicks and keys into signals for the bar that holds it. The
 * chip doesn't select itself: it emits clicked or stepRequested, and the bar answers by calling
 * setSelected. The metrics chosen at construction feed the size hint, the font and the elision
 * alike, so these must stay in agreement.
 */
#include "app/kit/SegmentedChip.h"

#include "app/foundation/Theme.h"
#include "app/kit/SegmentedChips.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace plim {

SegmentedChip::Metrics SegmentedChip::metrics(Size size)
{
    if (size == Size::small) {
        return Metrics { 11.5, ThemeFont::Weight::medium, 9, 20 };
    }
    return Metrics { 12, ThemeFont::Weight::semibold, 11, 24 };
}

SegmentedChip::SegmentedChip(const QString& label, Size size, QWidget* parent)
    : QAbstractButton(parent)
    , m_metrics(metrics(size))
{
    KitAccessibleControl::install();
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedChip::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    // Taken before the flag changes, because the description is built from m_selected; the
    // announcement needs both states.
    const Description before = accessibleDescription();
    m_selected = selected;
    // The selected weight can differ from the medium one, so the size hint may change with the
    // selection.
    updateGeometry();
    update();
    announceChange(*this, before, accessibleDescription());
}

QFont SegmentedChip::labelFont() const
{
    return ThemeFont { m_metrics.fontSize, m_selected ? m_metrics.selectedWeight : ThemeFont::Weight::medium }
        .font();
}

QSize SegmentedChip::sizeHint() const
{
    // A regular label 30.2 wide gives 30.2 + 22 = 52.2, rounded up to 53.
    const double width = QFontMetricsF(labelFont()).horizontalAdvance(text()) + 2 * m_metrics.sidePadding;
    return QSize(int(std::ceil(width)), m_metrics.height);
}

KitAccessibleControl::Description SegmentedChip::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::RadioButton;
    description.name = text();
    description.checkable = true;
    description.checked = m_selected;
    description.selectable = true;
    description.selected = m_selected;
    return description;
}

bool SegmentedChip::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void SegmentedChip::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys return before the base class, which would otherwise move the focus itself. Space
    // falls through to the base class, which clicks on release.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        emit stepRequested(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        emit stepRequested(1);
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void SegmentedChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(isEnabled() ? 1 : SegmentedChips::disabledOpacity);
    painter.setFont(labelFont());
    painter.setPen((m_selected ? Theme::ink() : Theme::inkSecondary()).color(*this));
    const QFontMetricsF metrics(labelFont());
    // The extra 1 is slack against rounding: at width 53 a regular chip offers 53 - 22 + 1 = 32 to
    // a label 30.2 wide, which is shown whole.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, width() - 2 * m_metrics.sidePadding + 1);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, shown);
}

} // namespace plim
