/*
 * Draws a screenshot in a small rounded box, taking the picture from the shared cache. The
 * constructor looks there first and asks for a load only on a miss; the answer arrives later,
 * stores the picture and repaints.
 */
#include "app/commenting/CommentThumbnail.h"

#include "app/commenting/CommentThumbnailCache.h"
#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

CommentThumbnail::CommentThumbnail(const QString& path, CommentThumbnailCache& cache, QWidget* parent)
    : QWidget(parent)
    , m_path(path)
    , m_picture(cache.cached(path))
{
    setFixedSize(boxWidth, boxHeight);
    setAccessibleName(QStringLiteral("Screenshot"));
    if (m_picture) {
        return;
    }
    // The answer can come after the row has been deleted, so the callback checks this token before
    // it touches the widget. A failed decode leaves the box as it is.
    std::weak_ptr<bool> alive = m_alive;
    cache.load(path, [this, alive](std::optional<QImage> picture) {
        const auto live = alive.lock();
        if (live && *live && picture) {
            m_picture = std::move(picture);
            update();
        }
    });
}

CommentThumbnail::~CommentThumbnail()
{
    *m_alive = false;
}

void CommentThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, Theme::well().color(*this));
    if (m_picture && !m_picture->isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // Fill the box, keeping the picture's proportions: the longer overflow is cut off evenly.
        const QSizeF size = QSizeF(m_picture->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, *m_picture);
        painter.restore();
    }
    QPainterPath border;
    // Inset by half the pen's width, so the whole 0.5 point stroke falls inside the box.
    border.addRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    painter.setPen(QPen(Theme::line().color(*this), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

} // namespace plim
