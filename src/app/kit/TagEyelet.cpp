/*
 * Draws a fixed-size ring and moves it to a tag's corner when its container asks.
 */
#include "app/kit/TagEyelet.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"

#include <QPainter>

#include <cmath>

namespace plim {

TagEyelet::TagEyelet(QWidget* parent)
    : QWidget(parent)
{
    hideFromAccessibility(*this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(side), int(side));
}

void TagEyelet::placeAtCorner(QPointF tagCorner)
{
    // Widget positions are whole numbers, so the sum is rounded: a corner at 10.4 puts the ring at
    // 19.
    move(int(std::lround(tagCorner.x() + offset)), int(std::lround(tagCorner.y() + offset)));
}

void TagEyelet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::inkTertiary().color(*this), lineWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path is inset by half the line: it runs from 1 to 10 and
    // the stroke fills 0 to 11.
    const double half = lineWidth / 2;
    painter.drawEllipse(QRectF(half, half, side - lineWidth, side - lineWidth));
}

} // namespace plim
