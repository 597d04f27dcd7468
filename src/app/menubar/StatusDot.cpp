/*
 * Paints a severity level as a coloured dot on a faint halo and reports the summary text to
 * assistive technology. Level and summary are set only at construction, so a new state needs a new
 * widget, while the colour is looked up again at each paint.
 */
#include "app/menubar/StatusDot.h"

#include "app/foundation/Theme.h"

#include <QPainter>

namespace plim {

StatusDot::StatusDot(int level, QString summary, QWidget* parent)
    : QWidget(parent)
    , m_level(level)
    , m_summary(std::move(summary))
{
    KitAccessibleControl::install();
    setFixedSize(sizeHint());
    setToolTip(m_summary);
}

const ThemeColor& StatusDot::levelColor(int level)
{
    // Out-of-range levels still get a colour: 3 and above count as danger, and anything below 1,
    // negatives included, as ok.
    if (level >= 2) {
        return Theme::danger();
    }
    return level == 1 ? Theme::warning() : Theme::ok();
}

KitAccessibleControl::Description StatusDot::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::StaticText;
    description.name = QStringLiteral("Status");
    description.value = m_summary;
    description.pressable = false;
    description.leaf = true;
    return description;
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor color = levelColor(m_level).color(*this);
    const QPointF centre = QRectF(rect()).center();
    QColor halo = color;
    halo.setAlphaF(0.25f);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 8, 8);
    painter.setBrush(color);
    painter.drawEllipse(centre, 4, 4);
}

} // namespace plim
