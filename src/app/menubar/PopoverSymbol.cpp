/*
 * Draws a symbol in one flat colour, from the icon theme if it has the icon and otherwise as a
 * text character from a small table. The theme path renders the icon to an image at device
 * resolution, replaces its colours, and draws it centred in the rectangle. The character path
 * draws centred text and restores the painter's font and pen afterwards. A symbol found in neither
 * place draws nothing.
 */
#include "app/menubar/PopoverSymbol.h"

#include "app/foundation/SymbolImage.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace plim {

namespace {

    // Where the icon theme has no icon for a symbol (a bare desktop has none at all), a character
    // of the same meaning that the common fonts carry stands in, so no control is left blank.
    QString fallbackGlyph(const QString& symbol)
    {
        // Built on the first call and kept for later ones. Keys must match the symbol names that
        // callers pass exactly.
        static const QHash<QString, QString> glyphs {
            { QStringLiteral("tray.full"), QStringLiteral("\u2630") },
            { QStringLiteral("tray"), QStringLiteral("\u2610") },
            { QStringLiteral("checklist"), QStringLiteral("\u2611") },
            { QStringLiteral("doc.on.doc"), QStringLiteral("\u2750") },
            { QStringLiteral("pin.fill"), QStringLiteral("\u25C6") },
            { QStringLiteral("camera"), QStringLiteral("\u25A3") },
            { QStringLiteral("arrow.down.doc"), QStringLiteral("\u2193") },
            { QStringLiteral("rectangle.dashed"), QStringLiteral("\u2B1A") },
            { QStringLiteral("text.bubble"), QStringLiteral("\u270E") },
            { QStringLiteral("cursorarrow.rays"), QStringLiteral("\u2196") },
            { QStringLiteral("pause.fill"), QStringLiteral("\u2016") },
            { QStringLiteral("arrow.up.arrow.down"), QStringLiteral("\u21C5") },
            { QStringLiteral("xmark.bin"), QStringLiteral("\u232B") },
            { QStringLiteral("gearshape"), QStringLiteral("\u2699") },
            { QStringLiteral("sparkles"), QStringLiteral("\u2726") },
            { QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("\u27F3") },
            { QStringLiteral("power"), QStringLiteral("\u2715") },
            { QStringLiteral("lock.shield"), QStringLiteral("\u26A0") },
            { QStringLiteral("pause.circle.fill"), QStringLiteral("\u2016") },
            { QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("\u26A0") },
            { QStringLiteral("arrow.down.circle.fill"), QStringLiteral("\u2B07") },
        };
        // An unknown symbol gives an empty string, which the caller takes as nothing to draw.
        return glyphs.value(symbol);
    }

} // namespace

void PopoverSymbol::paint(QPainter& painter, const QRectF& rect, const QString& symbol, double size, const QColor& color)
{
    if (size <= 0) {
        return;
    }
    const QIcon icon = SymbolImage::icon(symbol);
    if (icon.isNull()) {
        const QString glyph = fallbackGlyph(symbol);
        if (!glyph.isEmpty()) {
            painter.save();
            QFont font = painter.font();
            font.setPixelSize(int(std::round(size)));
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(rect, Qt::AlignCenter, glyph);
            painter.restore();
        }
        return;
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Device pixels, rounded up so the icon is not requested too small: a size of 14 at a ratio of
    // 1.25 is 17.5, so 18 is requested.
    const int side = int(std::ceil(size * ratio));
    QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return;
    }
    {
        // The block ends this painter before the image is changed and drawn below.
        QPainter tint(&image);
        // SourceIn keeps the image's alpha and takes the colour from the fill, so a
        // half-transparent edge pixel becomes the new colour at half strength and smooth edges
        // survive.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(ratio);
    // Taken from the image received, not from the size requested, because an icon may return a
    // smaller pixmap; that one is then centred without being stretched.
    const QSizeF drawn(image.width() / ratio, image.height() / ratio);
    const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2,
        drawn.width(), drawn.height());
    painter.drawImage(target, image);
}

} // namespace plim
