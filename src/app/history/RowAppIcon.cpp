/*
 * Draws the application's pixmap over the whole square when there is one; otherwise fills a
 * rounded square and draws the symbol for the clip's kind on top of it.
 */
#include "app/history/RowAppIcon.h"

#include "app/foundation/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

void RowAppIcon::paint(QPainter& painter, const QRectF& square, const QPixmap& application, ClipKind kind,
    const QColor& fill, const QColor& ink)
{
    if (!application.isNull()) {
        painter.drawPixmap(square, application, QRectF(application.rect()));
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(square, 4, 4);
    painter.fillPath(shape, fill);
    SymbolImage::paint(painter, square, symbol(kind), 11, ink);
}

} // namespace plim
