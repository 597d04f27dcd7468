#include "app/menubar/PopoverSymbol.h"

#include "app/foundation/SymbolImage.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace plim {

void PopoverSymbol::paint(QPainter& painter, const QRectF& rect, const QString& symbol, double size, const QColor& color)
{
    const QIcon icon = SymbolImage::icon(symbol);
    if (icon.isNull() || size <= 0) {
        return;
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int side = int(std::ceil(size * ratio));
    QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return;
    }
    {
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(ratio);
    const QSizeF drawn(image.width() / ratio, image.height() / ratio);
    const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2,
        drawn.width(), drawn.height());
    painter.drawImage(target, image);
}

} // namespace plim
