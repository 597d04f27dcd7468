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
    if (key == m_key && m_generation != 0) {
        update();
        return;
    }
    m_key = key;
    ++m_generation;
    m_image.reset();
    m_showsOriginal = false;
    update();
    if (key.thumbnail) {
        load(*key.thumbnail, thumbnailPixels, false);
    }
    if (key.original) {
        load(*key.original, originalPixels, true);
    }
}

void ImagePreview::load(const QString& path, int pixels, bool original)
{
    const quint64 generation = m_generation;
    QPointer<ImagePreview> self = this;
    m_loader.image(path, pixels, [self, generation, original](std::optional<QImage> image) {
        // A load for an item no longer shown, or a thumbnail after the original: dropped.
        if (!self || self->m_generation != generation || !image || (!original && self->m_showsOriginal)) {
            return;
        }
        self->m_image = std::move(image);
        self->m_showsOriginal = original;
        self->update();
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
