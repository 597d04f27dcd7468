/*
 * Keeps a row of chips and a sliding raised background in step with an index held by a binding.
 * Clicks and arrow keys both end in choose, which writes the binding and calls sync; sync compares
 * the binding with the cached index, restyles the chips and moves the background. Layout changes
 * reach the background through resizeEvent and the event filter, which leave it alone during a
 * slide because the slide writes the same rectangle. A change made to the binding elsewhere shows
 * once sync is called.
 */
#include "app/kit/SegmentedChips.h"

#include "app/foundation/Theme.h"
#include "app/kit/OuterLayer.h"
#include "app/kit/SegmentedChip.h"
#include "app/kit/SoftShadow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace plim {

SegmentedChips::SegmentedChips(const QStringList& labels, Binding<int> selection,
    const QString& accessibilityTitle, const KitMotion& motion, QWidget* parent, SegmentedChip::Size size)
    : QWidget(parent)
    , m_selection(std::move(selection))
    , m_motion(motion)
    , m_transition(motion)
{
    KitAccessibleControl::install();
    setAccessibleName(accessibilityTitle);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(chipSpacing);
    // Ties the bar's size to the row's size hint, so the bar resizes when a chip changes width
    // with its weight.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < labels.size(); ++i) {
        auto* chip = new SegmentedChip(labels[i], size, this);
        row->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.push_back(chip);
        // Lets the bar see its chips move, resize and change focus, all of which affect what the
        // bar paints.
        chip->installEventFilter(this);
        connect(chip, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        connect(chip, &SegmentedChip::stepRequested, this, [this, chip](int delta) { step(chip, delta); });
    }
    m_selected = m_selection.get();
    for (int i = 0; i < int(m_chips.size()); ++i) {
        m_chips[std::size_t(i)]->setSelected(i == m_selected);
        m_chips[std::size_t(i)]->setFocusPolicy(i == m_selected ? Qt::TabFocus : Qt::NoFocus);
    }
    if (m_selected < 0 && !m_chips.empty()) {
        // Nothing chosen yet: the first chip takes Tab.
        m_chips.front()->setFocusPolicy(Qt::TabFocus);
    }
}

QRectF SegmentedChips::chipRect(int index) const
{
    if (index < 0 || index >= int(m_chips.size())) {
        return QRectF();
    }
    return QRectF(m_chips[std::size_t(index)]->geometry());
}

void SegmentedChips::choose(int index)
{
    m_selection.set(index);
    // Reads the binding back instead of using the index, so a binding that keeps its old value
    // leaves the bar as it was.
    sync();
}

void SegmentedChips::step(SegmentedChip* from, int delta)
{
    const auto found = std::find(m_chips.begin(), m_chips.end(), from);
    if (found == m_chips.end() || m_chips.empty()) {
        return;
    }
    const int count = int(m_chips.size());
    // Adding count keeps the left operand from going negative. With three chips, stepping back
    // from the first gives (0 - 1 + 3) % 3 = 2, and forward from the last (2 + 1 + 3) % 3 = 0.
    const int next = (int(found - m_chips.begin()) + delta + count) % count;
    choose(next);
    // The focus follows the step, so the next arrow key starts from the new chip.
    m_chips[std::size_t(next)]->setFocus(Qt::TabFocusReason);
}

void SegmentedChips::sync()
{
    const int selected = m_selection.get();
    if (selected == m_selected) {
        return;
    }
    const int previous = m_selected;
    // Saved before the row settles, since the event filter may overwrite m_raised as the chips
    // move. During a slide this is the halfway position, so a new slide starts where the
    // background is now.
    const QRectF from = m_raised;
    m_selected = selected;
    for (int i = 0; i < int(m_chips.size()); ++i) {
        m_chips[std::size_t(i)]->setSelected(i == selected);
        m_chips[std::size_t(i)]->setFocusPolicy(i == selected ? Qt::TabFocus : Qt::NoFocus);
    }
    // The chips' widths change with their weight: settle the row before measuring the target.
    if (layout() != nullptr) {
        layout()->activate();
    }
    const QRectF to = chipRect(selected);
    // There is nothing to slide between when either index is negative or the background was never
    // placed. For a selection of -1 the target is a null rectangle, which paintEvent skips.
    if (previous < 0 || selected < 0 || from.isNull() || m_motion.reduceMotion()) {
        // Ends a running slide first, so that it can't overwrite the rectangle set next.
        m_transition.finish();
        m_raised = to;
        update();
        return;
    }
    m_transition.start(
        KitMotion::standardDuration, TimingFunction::easeOut, [this, from, to](double progress) {
            // Progress 0 gives the old rectangle and 1 the new one; halfway from x 2, width 50 to
            // x 53, width 60 lies x 27.5, width 55.
            m_raised
                = QRectF(from.x() + (to.x() - from.x()) * progress, from.y() + (to.y() - from.y()) * progress,
                    from.width() + (to.width() - from.width()) * progress,
                    from.height() + (to.height() - from.height()) * progress);
            update();
        });
}

KitAccessibleControl::Description SegmentedChips::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Grouping;
    description.name = accessibleName();
    description.pressable = false;
    return description;
}

void SegmentedChips::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_transition.isRunning()) {
        m_raised = chipRect(m_selected);
    }
}

bool SegmentedChips::eventFilter(QObject* watched, QEvent* event)
{
    const bool chip = std::find(m_chips.begin(), m_chips.end(), watched) != m_chips.end();
    if (chip) {
        // Chips can shift inside the row without the bar itself resizing, so resizeEvent alone
        // would leave the background behind.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !m_transition.isRunning()) {
            m_raised = chipRect(m_selected);
            update();
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The bar draws the focus ring, so a chip's focus change has to repaint the bar.
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SegmentedChips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect()), barRadius, barRadius);
    painter.fillPath(bar, Theme::fillSubtle().color(*this));
    if (!m_raised.isNull()) {
        QPainterPath raised;
        raised.addRoundedRect(m_raised, raisedRadius, raisedRadius);
        SoftShadow::paint(painter, raised, 1, QPointF(0, 1), QColor::fromRgbF(0, 0, 0, 0.12f));
        painter.fillPath(raised, Theme::card().color(*this));
    }
    for (const SegmentedChip* chip : m_chips) {
        if (chip->hasFocus()) {
            // The ring sits 1 point inside the chip, and its radius shrinks by the same 1, from 6
            // to 5, to keep the corners parallel.
            OuterLayer::paintFocusRing(
                painter, QRectF(chip->geometry()).adjusted(1, 1, -1, -1), raisedRadius - 1, *this);
        }
    }
}

} // namespace plim
