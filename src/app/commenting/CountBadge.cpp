/*
 * Sizes a label to its text plus padding and paints it as a capsule, replacing QLabel's own
 * drawing. The size hint also serves as the drawn shape's size.
 */
#include "app/commenting/CountBadge.h"

#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {
    constexpr double sidePadding = 6;
    constexpr double topPadding = 1;
} // namespace

CountBadge::CountBadge(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(Theme::countFont().font());
}

QSize CountBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * sidePadding)),
        int(std::ceil(metrics.height() + 2 * topPadding)));
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint();
    // Keeps the hinted size when a layout makes the widget larger: at the left, centred
    // vertically. A 20-point widget with a 16-point hint starts the capsule at 2.
    const QRectF capsule(0, (height() - size.height()) / 2.0, size.width(), size.height());
    QPainterPath pill;
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(pill, Theme::fillSubtle().color(*this));
    painter.setPen(Theme::inkSecondary().color(*this));
    painter.drawText(capsule, Qt::AlignCenter, text());
}

} // namespace plim
