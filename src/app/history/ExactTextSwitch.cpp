#include "app/history/ExactTextSwitch.h"

#include "app/history/FocusRing.h"
#include "app/kit/SegmentedChips.h"

#include <QHBoxLayout>
#include <QPainter>

namespace plim {

ExactTextSwitch::ExactTextSwitch(Binding<int> showsExactText, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_chips(new SegmentedChips({ QStringLiteral("Preview"), QStringLiteral("Exact text") },
          std::move(showsExactText), QStringLiteral("Preview or exact text"), motion, this,
          SegmentedChip::Size::small))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(FocusRing::room, FocusRing::room, FocusRing::room, FocusRing::room);
    row->setSpacing(0);
    row->addWidget(m_chips);
}

void ExactTextSwitch::sync() { m_chips->sync(); }

void ExactTextSwitch::setFocusStop(bool on)
{
    if (on != m_focusStop) {
        m_focusStop = on;
        update();
    }
}

QRectF ExactTextSwitch::barRect() const { return QRectF(m_chips->geometry()); }

void ExactTextSwitch::paintEvent(QPaintEvent*)
{
    if (!m_focusStop) {
        return;
    }
    // Drawn here, around the chips, since a widget paints nothing outside itself.
    QPainter painter(this);
    FocusRing::paint(painter, barRect(), SegmentedChips::barRadius, *this);
}

} // namespace plim
