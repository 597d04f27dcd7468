/*
 * Draws the hairline between rows: the height is fixed, the width stretches with the card, and the
 * colour is looked up at each paint.
 */
#include "app/kit/CardDivider.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"

#include <QPainter>

namespace plim {

CardDivider::CardDivider(QWidget* parent)
    : QWidget(parent)
{
    hideFromAccessibility(*this);
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QRect CardDivider::lineRect() const
{
    // A divider 10 wide gets a line of width 0 rather than -4.
    return QRect(leadingInset, 0, std::max(0, width() - leadingInset), thickness);
}

void CardDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(lineRect(), Theme::line().color(*this));
}

} // namespace plim
