#include "app/history/ImagePreview.h"

#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/foundation/ThumbnailLoader.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace plim {

ImagePreview::ImagePreview(ThumbnailLoader& loader, QWidget* parent)
    : QWidget(parent)
    , m_loader(loader)
{
    setAccessibleName(QStringLiteral("Image preview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ImagePreview::present(const LoadKey& key, const std::optional<QString>& caption)
{
    m_caption = caption;
    setAccessibleDescription(caption.value_or(QString()));
    if (key == m_key && m_presented) {
        update();
        return;
    }
    // The same picture may stay: the item's detail arriving adds its original to the key, and two
    // items with the same content share their files.
    const bool keepsThumbnail = m_image && !m_showsOriginal && key.thumbnail && key.thumbnail == m_key.thumbnail;
    const bool keepsOriginal = m_image && m_showsOriginal && key.original && key.original == m_key.original;
    m_key = key;
    m_presented = true;
    if (!keepsThumbnail && !keepsOriginal) {
        m_image.reset();
        m_showsOriginal = false;
    }
    if (!m_showsOriginal && key.original) {
        if (std::optional<QImage> cached = m_loader.cachedImage(*key.original, originalPixels)) {
            show(std::move(*cached), true);
            return;
        }
    }
    if (!m_image && key.thumbnail) {
        if (std::optional<QImage> cached = m_loader.cachedImage(*key.thumbnail, thumbnailPixels)) {
            show(std::move(*cached), false);
        }
    }
    update();
    if (m_image || !key.thumbnail) {
        requestOriginal();
    } else {
        requestThumbnail();
    }
}

void ImagePreview::show(QImage image, bool original)
{
    m_image = std::move(image);
    m_showsOriginal = original;
    update();
    emit pictureShown(original);
}

void ImagePreview::requestThumbnail()
{
    const QString path = *m_key.thumbnail;
    if (m_thumbnailInFlight == path) {
        return; // its answer shows it, then asks for the original
    }
    m_thumbnailInFlight = path;
    QPointer<ImagePreview> self = this;
    m_loader.image(path, thumbnailPixels, [self, path](std::optional<QImage> image) {
        if (!self) {
            return;
        }
        if (self->m_thumbnailInFlight == path) {
            self->m_thumbnailInFlight.reset();
        }
        // An answer for an item no longer shown is dropped, and so is a thumbnail after the original.
        if (self->m_key.thumbnail != path || self->m_showsOriginal) {
            return;
        }
        if (image) {
            self->show(std::move(*image), false);
        }
        self->requestOriginal();
    });
}

void ImagePreview::requestOriginal()
{
    if (!m_key.original || m_showsOriginal || m_originalInFlight == m_key.original) {
        return;
    }
    const QString path = *m_key.original;
    m_originalInFlight = path;
    QPointer<ImagePreview> self = this;
    m_loader.image(path, originalPixels, [self, path](std::optional<QImage> image) {
        if (!self) {
            return;
        }
        if (self->m_originalInFlight == path) {
            self->m_originalInFlight.reset();
        }
        if (self->m_key.original != path || !image) {
            return; // another item's, or none: what is shown stays
        }
        self->show(std::move(*image), true);
    });
}

void ImagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF box = QRectF(rect());
    if (m_caption) {
        // Up to two lines under the box, 8 points below it, cut at the end.
        const QFont font = ThemeFont { 12.5 }.font();
        const QFontMetricsF metrics(font);
        const double lines = metrics.horizontalAdvance(*m_caption) > width() ? 2 : 1;
        const double captionHeight = std::ceil(metrics.lineSpacing() * lines);
        box.setBottom(box.bottom() - captionHeight - 8);
        painter.setPen(Theme::inkSecondary().color(*this));
        painter.setFont(font);
        const QRectF captionRect(0, box.bottom() + 8, width(), captionHeight);
        QString shown = *m_caption;
        if (lines > 1) {
            // The second line ends in an ellipsis when the caption needs more than two.
            const QString elided = metrics.elidedText(shown, Qt::ElideRight, 2 * width() - metrics.averageCharWidth() * 2);
            shown = elided;
        }
        painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    }
    // The box takes all the room it is given: a well with a hairline edge, the picture fitted in
    // it 4 points in, or while there is none the photo symbol.
    QPainterPath shape;
    shape.addRoundedRect(box, Theme::controlRadius, Theme::controlRadius);
    painter.fillPath(shape, Theme::well().color(*this));
    painter.save();
    painter.setClipPath(shape);
    if (m_image) {
        const QRectF inner = box.adjusted(4, 4, -4, -4);
        // Fitted to the box, a small picture grown as much as a large one is shrunk.
        const QSizeF fitted = QSizeF(m_image->size()).scaled(inner.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF frame(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2,
            fitted.width(), fitted.height());
        painter.drawImage(frame, *m_image);
    } else {
        const QIcon photo = SymbolImage::icon(QStringLiteral("photo"));
        if (!photo.isNull()) {
            const QRectF symbol(box.center().x() - 13, box.center().y() - 13, 26, 26);
            painter.setOpacity(0.6);
            photo.paint(&painter, symbol.toRect());
            painter.setOpacity(1);
        }
    }
    painter.restore();
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Theme::controlRadius - 0.5, Theme::controlRadius - 0.5);
    painter.setPen(QPen(Theme::line().color(*this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);
}

} // namespace plim
