/*
 * Paints a clip's square from two kinds of source: the thumbnail is fetched ahead by load() and
 * kept, while the application icon is looked up again at paint time. The constructor and a changed
 * path run load(), which takes a cached image at once or asks the loader and repaints when the
 * answer comes. Until then, or when the answer is none, painting falls through to the icon and
 * then the symbol. A generation counter ties an answer to the load that asked for it.
 */
#include "app/foundation/ClipIconView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/AppIconProvider.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/foundation/ThumbnailLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

constexpr double thumbnailCornerRadius = 4;
constexpr double symbolScale = 0.6;

} // namespace

ClipIconView::ClipIconView(ThumbnailLoader& thumbnails, AppIconProvider& icons,
    std::optional<QString> thumbnailPath, std::optional<QString> bundleID, QString fallbackSymbol,
    double size, QWidget* parent)
    : QWidget(parent)
    , m_thumbnails(thumbnails)
    , m_icons(icons)
    , m_thumbnailPath(std::move(thumbnailPath))
    , m_bundleID(std::move(bundleID))
    , m_fallbackSymbol(std::move(fallbackSymbol))
    , m_size(std::max(0.0, size))
{
    hideFromAccessibility(*this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    load();
}

void ClipIconView::setThumbnailPath(const std::optional<QString>& path)
{
    // Loading the same path again would drop the thumbnail on show and could flash the fallback
    // until it returned.
    if (path == m_thumbnailPath) {
        return;
    }
    m_thumbnailPath = path;
    load();
}

void ClipIconView::setBundleID(const std::optional<QString>& bundleID)
{
    // A repaint is enough: the icon is not kept here but asked of the provider while painting.
    m_bundleID = bundleID;
    update();
}

int ClipIconView::thumbnailPixelSize() const
{
    // Truncates where sizeHint() rounds up: a side of 16.3 asks for 32 pixels but takes 17 in the
    // layout.
    return int(m_size * 2);
}

QSize ClipIconView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void ClipIconView::load()
{
    // Counted up before the path is looked at, so clearing the path also outdates a load still
    // running.
    const quint64 generation = ++m_loadGeneration;
    m_thumbnail.reset();
    if (m_thumbnailPath) {
        const int pixels = thumbnailPixelSize();
        m_thumbnail = m_thumbnails.cachedImage(*m_thumbnailPath, pixels);
        if (!m_thumbnail) {
            m_thumbnails.image(*m_thumbnailPath, pixels,
                [view = QPointer<ClipIconView>(this), generation](std::optional<QImage> image) {
                    // The pointer is null once the view is destroyed. If path A is asked for as
                    // generation 1 and B as 2, a late A fails the comparison and cannot replace B.
                    if (view && view->m_loadGeneration == generation) {
                        view->m_thumbnail = std::move(image);
                        view->update();
                    }
                });
        }
    }
    update();
}

ClipIconView::Content ClipIconView::content() const
{
    if (m_thumbnail) {
        return Content::thumbnail;
    }
    if (m_icons.icon(m_bundleID)) {
        return Content::applicationIcon;
    }
    return Content::symbol;
}

void ClipIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(QRectF(rect()).center() - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));

    if (m_thumbnail && !m_thumbnail->isNull()) {
        // Aspect fill: the shorter side fits, the overflow is cut by the rounded clip.
        const QSizeF filled
            = QSizeF(m_thumbnail->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 image in a square of 20 is scaled to 40 by 20 and centred, so 10 is cut off
        // at the left and right.
        const QRectF target(square.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
        QPainterPath clip;
        clip.addRoundedRect(square, thumbnailCornerRadius, thumbnailCornerRadius);
        painter.setClipPath(clip);
        painter.drawImage(target, *m_thumbnail);
        return;
    }
    if (const std::optional<QIcon> icon = m_icons.icon(m_bundleID)) {
        const qreal ratio = devicePixelRatioF();
        const QPixmap pixmap = icon->pixmap(QSize(int(std::ceil(m_size)), int(std::ceil(m_size))), ratio);
        painter.drawPixmap(square, pixmap, QRectF(pixmap.rect()));
        return;
    }
    // Drawn as a template: the symbol's shape in the key cap's ink.
    SymbolImage::paint(painter, square, m_fallbackSymbol, m_size * symbolScale, Theme::keycapText().color(*this));
}

} // namespace plim
