/*
 * Paints a fixed grid of round dots in a theme colour, in a widget that lets mouse events through
 * to whatever lies beneath it.
 */
#include "app/onboarding/GripDots.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"

#include <QPainter>

#include <cmath>

namespace plim {

GripDots::GripDots(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    hideFromAccessibility(*this);
}

QSize GripDots::sizeHint() const
{
    return QSize(int(std::ceil(dotSide * 2 + gap)), int(std::ceil(dotSide * 3 + gap * 2)));
}

void GripDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::inkTertiary().color(*this));
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            // Dots start every 6.5 points (3.5 + 3): columns at 0 and 6.5, rows at 0, 6.5 and 13,
            // so the last row ends at 16.5 of the 17 available.
            painter.drawEllipse(QRectF(column * (dotSide + gap), row * (dotSide + gap), dotSide, dotSide));
        }
    }
}

} // namespace plim
