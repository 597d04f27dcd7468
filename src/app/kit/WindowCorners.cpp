/*
 * Sets or clears a window's mask from its present size; the mask is a fixed region, so a resized
 * window needs the call again.
 */
#include "app/kit/WindowCorners.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace plim {

void WindowCorners::apply(QWidget& window, double radius, const std::function<bool()>& composites)
{
    if (!composites || composites()) {
        if (!window.mask().isEmpty()) {
            window.clearMask();
        }
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(window.rect()), radius, radius);
    window.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace plim
