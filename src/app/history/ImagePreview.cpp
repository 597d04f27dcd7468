#include "app/history/ImagePreview.h"

#include "app/foundation/Theme.h"
#include "app/foundation/ThumbnailLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace plim {

ImagePreview::ImagePreview(ThumbnailLoader& loader, QWidget* parent)
    : QWidget(parent)
    , m_loader(loader)
{
    setAccessibleName(QStringLiteral("Picture"));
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
    QRectF area = QRectF(rect());
    if (m_caption) {
        area.setBottom(area.bottom() - 22);
        painter.setPen(Theme::inkSecondary().color(*this));
        painter.setFont(Theme::detailMetaFont().font());
        const QString line = fontMetrics().elidedText(*m_caption, Qt::ElideRight, width());
        painter.drawText(QRectF(0, area.bottom() + 4, width(), 18), Qt::AlignLeft | Qt::AlignVCenter, line);
    }
    QSizeF fitted = m_image ? QSizeF(m_image->size()).scaled(area.size(), Qt::KeepAspectRatio) : area.size();
    if (m_image && fitted.width() > m_image->width() && fitted.height() > m_image->height()) {
        fitted = m_image->size(); // never blown up past its own size
    }
    const QRectF frame(area.left(), area.top(), fitted.width(), fitted.height());
    QPainterPath shape;
    shape.addRoundedRect(frame, Theme::thumbnailRadius, Theme::thumbnailRadius);
    painter.fillPath(shape, Theme::lineFaint().color(*this));
    if (m_image) {
        painter.setClipPath(shape);
        painter.drawImage(frame, *m_image);
    }
}

} // namespace plim
