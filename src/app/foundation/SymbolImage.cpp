/*
 * Turns a symbol name into a coloured picture in two steps: the table gives the name of an SVG
 * resource, and the SVG is rendered and tinted at the pixel size wanted. The coloured icon's
 * engine, SymbolImage::paint and SymbolImage::image each build a Rendering as the key and ask one
 * shared cache, which renders on a miss. The icon without a colour hands its path straight to
 * QIcon and bypasses that cache. An unknown name becomes an empty path, which the callers turn
 * into a null icon, a null image or no drawing.
 */
#include "app/foundation/SymbolImage.h"

#include <QCache>
#include <QHashFunctions>
#include <QIconEngine>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <utility>

namespace plim {

namespace {

    // Symbol name → picture of the shipped set (resources/symbols/<name>.svg, GNOME's symbolic
    // icons of the same meaning). Several symbols share a picture where the set has one for both.
    const std::map<QString, QString>& pictures()
    {
        // Built on the first call, safely even when several threads arrive together, because it is
        // a function-local static. Names must be unique: of two entries with the same name the map
        // keeps one, without any compile error. The second string has no folder or extension;
        // resourcePath adds them.
        static const std::map<QString, QString> table {
            { QStringLiteral("accessibility"), QStringLiteral("preferences-desktop-accessibility") },
            { QStringLiteral("app"), QStringLiteral("application-x-executable") },
            { QStringLiteral("app.dashed"), QStringLiteral("application-x-executable") },
            { QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh") },
            { QStringLiteral("arrow.down"), QStringLiteral("go-down") },
            { QStringLiteral("arrow.down.circle"), QStringLiteral("software-update-available") },
            { QStringLiteral("arrow.down.circle.fill"), QStringLiteral("software-update-available") },
            { QStringLiteral("arrow.down.doc"), QStringLiteral("edit-paste") },
            { QStringLiteral("arrow.down.to.line"), QStringLiteral("edit-paste") },
            { QStringLiteral("arrow.left.and.right"), QStringLiteral("object-flip-horizontal") },
            { QStringLiteral("arrow.right"), QStringLiteral("go-next") },
            { QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh") },
            { QStringLiteral("arrow.up"), QStringLiteral("go-up") },
            { QStringLiteral("arrow.up.and.down"), QStringLiteral("object-flip-vertical") },
            { QStringLiteral("arrow.up.and.down.text.horizontal"), QStringLiteral("input-mouse") },
            { QStringLiteral("arrow.up.arrow.down"), QStringLiteral("object-flip-vertical") },
            { QStringLiteral("arrow.up.doc"), QStringLiteral("document-send") },
            { QStringLiteral("arrow.up.right"), QStringLiteral("go-jump") },
            { QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo") },
            { QStringLiteral("camera"), QStringLiteral("camera-photo") },
            { QStringLiteral("checklist"), QStringLiteral("view-list-bullet") },
            { QStringLiteral("checkmark"), QStringLiteral("object-select") },
            { QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok") },
            { QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok") },
            { QStringLiteral("chevron.down"), QStringLiteral("pan-down") },
            { QStringLiteral("chevron.left"), QStringLiteral("go-previous") },
            { QStringLiteral("chevron.right"), QStringLiteral("go-next") },
            { QStringLiteral("circle"), QStringLiteral("plim-circle") },
            { QStringLiteral("clock"), QStringLiteral("document-open-recent") },
            { QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent") },
            { QStringLiteral("command"), QStringLiteral("preferences-desktop-keyboard-shortcuts") },
            { QStringLiteral("computermouse"), QStringLiteral("input-mouse") },
            { QStringLiteral("cursorarrow"), QStringLiteral("find-location") },
            { QStringLiteral("cursorarrow.rays"), QStringLiteral("find-location") },
            { QStringLiteral("doc"), QStringLiteral("text-x-generic") },
            { QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy") },
            { QStringLiteral("doc.plaintext"), QStringLiteral("format-text-plaintext") },
            { QStringLiteral("doc.text"), QStringLiteral("text-x-generic") },
            { QStringLiteral("exclamationmark.circle"), QStringLiteral("emblem-important") },
            { QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning") },
            { QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning") },
            { QStringLiteral("folder"), QStringLiteral("folder") },
            { QStringLiteral("gearshape"), QStringLiteral("emblem-system") },
            { QStringLiteral("globe"), QStringLiteral("web-browser") },
            { QStringLiteral("hand.raised"), QStringLiteral("preferences-system-privacy") },
            { QStringLiteral("info.circle"), QStringLiteral("help-about") },
            { QStringLiteral("keyboard"), QStringLiteral("input-keyboard") },
            { QStringLiteral("link"), QStringLiteral("plim-link") },
            { QStringLiteral("lock.laptopcomputer"), QStringLiteral("system-lock-screen") },
            { QStringLiteral("lock.shield"), QStringLiteral("security-high") },
            { QStringLiteral("magnifyingglass"), QStringLiteral("edit-find") },
            { QStringLiteral("minus"), QStringLiteral("list-remove") },
            { QStringLiteral("pause.circle"), QStringLiteral("media-playback-pause") },
            { QStringLiteral("pause.circle.fill"), QStringLiteral("media-playback-pause") },
            { QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause") },
            { QStringLiteral("pencil"), QStringLiteral("document-edit") },
            { QStringLiteral("photo"), QStringLiteral("image-x-generic") },
            { QStringLiteral("photo.circle.fill"), QStringLiteral("camera-photo") },
            { QStringLiteral("photo.on.rectangle"), QStringLiteral("insert-image") },
            { QStringLiteral("pin"), QStringLiteral("view-pin") },
            { QStringLiteral("pin.fill"), QStringLiteral("view-pin") },
            { QStringLiteral("plus"), QStringLiteral("list-add") },
            { QStringLiteral("power"), QStringLiteral("system-shutdown") },
            { QStringLiteral("rectangle.and.hand.point.up.left"), QStringLiteral("input-touchpad") },
            { QStringLiteral("rectangle.dashed"), QStringLiteral("edit-select-all") },
            { QStringLiteral("safari"), QStringLiteral("web-browser") },
            { QStringLiteral("scissors"), QStringLiteral("edit-cut") },
            { QStringLiteral("scope"), QStringLiteral("find-location") },
            { QStringLiteral("sparkles"), QStringLiteral("starred") },
            { QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send") },
            { QStringLiteral("square.stack"), QStringLiteral("view-paged") },
            { QStringLiteral("square.stack.3d.up"), QStringLiteral("package-x-generic") },
            { QStringLiteral("stop.circle"), QStringLiteral("media-playback-stop") },
            { QStringLiteral("tag"), QStringLiteral("user-bookmarks") },
            { QStringLiteral("tag.fill"), QStringLiteral("user-bookmarks") },
            { QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left") },
            { QStringLiteral("text.bubble"), QStringLiteral("chat-message-new") },
            { QStringLiteral("text.bubble.fill"), QStringLiteral("chat-message-new") },
            { QStringLiteral("text.quote"), QStringLiteral("insert-text") },
            { QStringLiteral("textformat"), QStringLiteral("format-text-plaintext") },
            { QStringLiteral("trash"), QStringLiteral("user-trash") },
            { QStringLiteral("trash.fill"), QStringLiteral("user-trash") },
            { QStringLiteral("trash.slash"), QStringLiteral("edit-clear-all") },
            { QStringLiteral("tray"), QStringLiteral("document-open-recent") },
            { QStringLiteral("tray.and.arrow.down.fill"), QStringLiteral("document-save") },
            { QStringLiteral("tray.full"), QStringLiteral("document-open-recent") },
            { QStringLiteral("xmark"), QStringLiteral("window-close") },
            { QStringLiteral("xmark.bin"), QStringLiteral("edit-clear") },
        };
        return table;
    }

    // Draws the set's picture in one colour: the picture's own alpha, the colour's hue.
    QImage renderedInColor(const QString& path, const QSize& pixels, const QColor& color, qreal ratio)
    {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the tint below depends on the alpha already
        // there, so the image must start transparent. An SVG that fails to load therefore gives a
        // transparent image of the size asked for.
        image.fill(Qt::transparent);
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
            // SourceIn replaces the drawn colours with the new one, scaled by the alpha already in
            // the image: where the picture has alpha 0.5, a colour of alpha 0.4 leaves 0.2. It has
            // to follow the render, which puts the shape there in the normal mode.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
        // Set last, because a painter on an image of ratio 2 counts in logical units: a 32 by 32
        // image would be 16 by 16 to it, and the picture, drawn 32 wide, would lose all but its
        // top left quarter.
        image.setDevicePixelRatio(ratio);
        return image;
    }

    // One rendering of a picture: the picture, its pixels, its colour and the scale it carries.
    struct Rendering {
        QString path;
        QSize pixels;
        quint64 color; // QRgba64: the colour exactly as asked for
        // Part of the key because the kept image carries it: 32 by 32 pixels at ratio 1 and at
        // ratio 2 are two entries.
        qreal ratio;

        bool operator==(const Rendering&) const = default;
    };

    // QCache needs this together with operator==. Hash nothing that equality does not compare, or
    // equal keys could get different hashes and miss each other.
    size_t qHash(const Rendering& rendering, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, rendering.path, rendering.pixels.width(), rendering.pixels.height(), rendering.color,
            rendering.ratio);
    }

    // The renderings made so far, the least recently used let go once they pass the budget.
    class Renderings {
    public:
        // Returns the image by value: QImage shares its pixels by reference count, so the copy is
        // cheap and stays valid after the cache has dropped its own.
        QImage image(const Rendering& key)
        {
            {
                // A lookup needs the lock too, since QCache::object marks the entry as recently
                // used. The lock also covers the copy in the return, so no other thread can evict
                // the entry behind the pointer first.
                const QMutexLocker lock(&m_mutex);
                if (const QImage* kept = m_kept.object(key)) {
                    return *kept;
                }
            }
            // Rendered outside the lock: two threads asking for the same picture at once only
            // render it twice.
            QImage made = renderedInColor(key.path, key.pixels, QColor(QRgba64::fromRgba64(key.color)), key.ratio);
            const QMutexLocker lock(&m_mutex);
            // The cache takes ownership of the new QImage, whose cost is its size in bytes: 32 by
            // 32 pixels at 4 bytes are 4096, so 1024 of them fill the 4 MiB budget. If another
            // thread stored the same key meanwhile, this image replaces that one. QCache deletes
            // an image that alone exceeds the budget at once, but the caller still gets the local
            // copy.
            m_kept.insert(key, new QImage(made), qsizetype(made.sizeInBytes()));
            return made;
        }

    private:
        static constexpr qsizetype budgetBytes = 4 * 1024 * 1024;
        QMutex m_mutex;
        QCache<Rendering, QImage> m_kept { budgetBytes };
    };

    Renderings& renderings()
    {
        static Renderings kept;
        return kept;
    }

    // A symbol in one colour at whatever size a button or label asks for, sharp at every scale.
    class TintedSymbolEngine final : public QIconEngine {
    public:
        TintedSymbolEngine(QString path, QColor color)
            : m_path(std::move(path))
            , m_color(std::move(color))
        {
        }

        void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
        {
            // The rectangle is in logical units and the cache works in pixels: 16 by 16 on a
            // device of ratio 1.5 asks for 24 by 24. An empty rectangle gives a null image, for
            // which drawImage draws nothing.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            painter->drawImage(rect, cachedImage((QSizeF(rect.size()) * ratio).toSize(), mode, ratio));
        }

        QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
        {
            return QPixmap::fromImage(cachedImage(size, mode, 1.0));
        }

        // The copy holds just the path and colour; its pictures come from the shared cache, so
        // cloning renders nothing.
        QIconEngine* clone() const override { return new TintedSymbolEngine(m_path, m_color); }
        QString key() const override { return QStringLiteral("plim-symbol"); }
        bool isNull() override { return m_path.isEmpty(); }

    private:
        QImage cachedImage(const QSize& pixels, QIcon::Mode mode, qreal ratio) const
        {
            if (pixels.isEmpty()) {
                return QImage();
            }
            // The colour goes in packed as one integer, 16 bits a channel, which hashes and
            // compares directly; Renderings::image unpacks it on a miss.
            return renderings().image(Rendering { m_path, pixels, colorFor(mode).rgba64(), ratio });
        }

        QColor colorFor(QIcon::Mode mode) const
        {
            QColor color = m_color;
            if (mode == QIcon::Disabled) {
                // Disabled icons keep 40 percent of the colour's own alpha, so 0.5 becomes 0.2;
                // the other modes look alike. The changed alpha makes a different key, hence a
                // separate cache entry.
                color.setAlphaF(color.alphaF() * 0.4f);
            }
            return color;
        }

        QString m_path;
        QColor m_color;
    };

} // namespace

QString SymbolImage::resourcePath(const QString& symbolName)
{
    // The match is exact and case-sensitive: "doc.text" gives ":/symbols/text-x-generic.svg".
    const auto found = pictures().find(symbolName);
    return found != pictures().end() ? QStringLiteral(":/symbols/") + found->second + QStringLiteral(".svg") : QString();
}

QIcon SymbolImage::icon(const QString& symbolName)
{
    const QString path = resourcePath(symbolName);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QIcon SymbolImage::icon(const QString& symbolName, const QColor& color)
{
    const QString path = resourcePath(symbolName);
    // QIcon takes ownership of the engine.
    return path.isEmpty() ? QIcon() : QIcon(new TintedSymbolEngine(path, color));
}

void SymbolImage::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, double size, const QColor& color)
{
    const QString path = resourcePath(symbolName);
    if (path.isEmpty() || size <= 0) {
        return;
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so that the picture has at least as many pixels as it covers: size 13 at ratio
    // 1.5 is 19.5, so 20 are rendered and drawn into the 13-unit square.
    const int side = int(std::ceil(size * ratio));
    const QRectF target(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    // The target rectangle fixes the drawn size, so the image can carry ratio 1.0 whatever the
    // screen.
    painter.drawImage(target, renderings().image(Rendering { path, QSize(side, side), color.rgba64(), 1.0 }));
}

QImage SymbolImage::image(const QString& symbolName, const QSize& pixels, const QColor& color, qreal devicePixelRatio)
{
    const QString path = resourcePath(symbolName);
    if (path.isEmpty() || pixels.isEmpty()) {
        return QImage();
    }
    // The pixel count is not multiplied by the ratio: 32 by 32 at ratio 2 shows as 16 by 16
    // logical units.
    return renderings().image(Rendering { path, pixels, color.rgba64(), devicePixelRatio });
}

std::vector<QString> SymbolImage::symbolNames()
{
    std::vector<QString> names;
    names.reserve(pictures().size());
    // A std::map iterates in key order, so the names come out sorted however the table is written.
    for (const auto& [name, picture] : pictures()) {
        names.push_back(name);
    }
    return names;
}

} // namespace plim
