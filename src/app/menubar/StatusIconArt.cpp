/*
 * Chooses a light or dark mark for a panel colour, renders the marks from the program's SVG
 * resources and wraps drawing functions as icons. A colour found by backgroundAround can serve
 * twice: toneOn turns it into a tone, and icon takes it as the backdrop. The icon engine keeps the
 * drawing function and calls it for each paint or pixmap request, so pictures are not cached here.
 * Apart from that, installIcons writes the SVG files to disk for hosts that look icons up by name.
 */
#include "app/menubar/StatusIconArt.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace plim {

const QString StatusIconArt::markName = QStringLiteral("app.plim.Plim-symbolic");
const QString StatusIconArt::savingMarkName = QStringLiteral("app.plim.Plim-saving-symbolic");

namespace {

    // Below this relative luminance a panel counts as dark (the crossing point at which light
    // and dark text have about the same contrast on it).
    constexpr double darkBelow = 0.18;

    // Undoes the sRGB curve for one channel in the range 0 to 1: a straight line near black, a
    // power curve above it. The luminance weights hold only for such linear values; a stored 0.5,
    // for instance, is about 0.214 in linear light.
    double channel(double value)
    {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    }

    double relativeLuminance(const QColor& color)
    {
        // The weights add up to 1, so black gives 0, white gives 1 and a grey gives its own linear
        // channel value.
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    }

    // Names a set of pictures drawn on demand, so a status notifier host gets both the name and
    // the pictures, and an XEmbed tray the pictures.
    class NamedMarkEngine final : public QIconEngine {
    public:
        NamedMarkEngine(QString name, std::function<QImage(int)> draw, std::optional<QColor> backdrop)
            : m_name(std::move(name))
            , m_draw(std::move(draw))
            , m_backdrop(std::move(backdrop))
        {
        }

        void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
        {
            if (m_backdrop) {
                painter->fillRect(rect, *m_backdrop);
            }
            // The mark is drawn in device pixels and then tagged with the ratio, which keeps it
            // sharp on scaled screens: a 22 × 22 place at ratio 2 asks for 44 pixels and still
            // covers 22.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            QImage image = m_draw(int(std::min(rect.width(), rect.height()) * ratio));
            image.setDevicePixelRatio(ratio);
            const QSizeF drawn = QSizeF(image.size()) / ratio;
            painter->drawImage(QRectF(rect.center().x() - drawn.width() / 2 + 0.5,
                                   rect.center().y() - drawn.height() / 2 + 0.5, drawn.width(), drawn.height()),
                image);
        }

        QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
        {
            // The shorter side keeps the square mark inside the requested size: a request for 48 ×
            // 22 asks for a mark of side 22.
            const QImage drawn = m_draw(std::min(size.width(), size.height()));
            // Without a backdrop the picture keeps its transparency. A null picture also leaves
            // here, as no painter can work on an image of no size.
            if (!m_backdrop || drawn.isNull()) {
                return QPixmap::fromImage(drawn);
            }
            QImage image(drawn.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(*m_backdrop);
            QPainter painter(&image);
            painter.drawImage(0, 0, drawn);
            painter.end();
            return QPixmap::fromImage(image);
        }

        QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
        {
            return { QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64) };
        }

        // The copy gets its own copy of the drawing function, so whatever that function refers to
        // must outlive each copy of the icon.
        QIconEngine* clone() const override { return new NamedMarkEngine(m_name, m_draw, m_backdrop); }
        QString key() const override { return QStringLiteral("plim-status-mark"); }
        QString iconName() override { return m_name; }
        bool isNull() override { return false; }

    private:
        QString m_name;
        std::function<QImage(int)> m_draw;
        std::optional<QColor> m_backdrop;
    };

    // A file that is absent or cannot be opened counts as different, so installIcons goes on to
    // write it.
    bool holds(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == content;
    }

} // namespace

MarkTone StatusIconArt::toneOn(const QColor& background)
{
    // For greys the switch falls between 117 and 118 of 255: 117 has a luminance of about 0.178
    // and gets the light mark, 118 about 0.181 and gets the dark one.
    return relativeLuminance(background) < darkBelow ? MarkTone::light : MarkTone::dark;
}

MarkTone StatusIconArt::toneFor(std::optional<Appearance> appearance)
{
    // An empty optional never equals a value, so an unknown look falls through to the light mark.
    return appearance == Appearance::light ? MarkTone::dark : MarkTone::light;
}

QColor StatusIconArt::ink(MarkTone tone)
{
    return tone == MarkTone::light ? QColor(0xF4, 0xF4, 0xF4) : QColor(0x2E, 0x34, 0x36);
}

std::optional<QColor> StatusIconArt::backgroundAround(const QImage& grab, const QRect& icon, int ring)
{
    // Clipping to the picture keeps the pixel reads below in bounds when the icon sits at an edge.
    // Unclipped, a 22 × 22 icon with a ring of 3 gives a 28 × 28 square, of which 784 - 484 = 300
    // pixels are counted.
    const QRect outer = icon.adjusted(-ring, -ring, ring, ring).intersected(grab.rect());
    QHash<QRgb, int> counts;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (!icon.contains(x, y)) {
                // Alpha is forced to opaque so that pixels differing only in alpha count as one
                // colour.
                ++counts[grab.pixel(x, y) | 0xFF000000u];
            }
        }
    }
    if (counts.isEmpty()) {
        return std::nullopt;
    }
    // The most frequent colour is one that really occurs in the ring, which an average need not
    // be. On a tie the hash order decides, so the result is then not predictable.
    const auto most = std::max_element(counts.constBegin(), counts.constEnd());
    return QColor::fromRgb(most.key());
}

QImage StatusIconArt::mark(MarkTone tone, int side)
{
    // A side of 0 or less becomes 1, because a painter cannot open on an empty image.
    QImage image(std::max(side, 1), std::max(side, 1), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before the mark is drawn over it.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(tone == MarkTone::light ? QStringLiteral(":/status/mark-light.svg")
                                                  : QStringLiteral(":/status/mark-dark.svg"));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(image.rect()));
    return image;
}

QIcon StatusIconArt::icon(
    const QString& themeName, std::function<QImage(int side)> draw, std::optional<QColor> backdrop)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new NamedMarkEngine(themeName, std::move(draw), std::move(backdrop)));
}

bool StatusIconArt::installIcons(const QString& iconsFolder)
{
    const std::pair<QString, QString> icons[] {
        { markName, QStringLiteral("hicolor/symbolic/apps") },
        { savingMarkName, QStringLiteral("hicolor/symbolic/apps") },
        { QStringLiteral("app.plim.Plim"), QStringLiteral("hicolor/scalable/apps") },
    };
    bool inPlace = true;
    for (const auto& [name, place] : icons) {
        const QString folder = QDir(iconsFolder).filePath(place);
        QFile shipped(QStringLiteral(":/status/") + name + QStringLiteral(".svg"));
        // A folder that cannot be made or a resource that cannot be read ends the whole
        // installation, whereas a failed write below still lets the remaining icons be tried.
        if (!QDir().mkpath(folder) || !shipped.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray content = shipped.readAll();
        const QString path = QDir(folder).filePath(name + QStringLiteral(".svg"));
        if (holds(path, content)) {
            continue;
        }
        QSaveFile file(path);
        // `inPlace` comes last so that an earlier failure is remembered without short-circuiting
        // this write. QSaveFile replaces the target only on commit, so a failed write leaves an
        // existing icon as it was.
        inPlace = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit() && inPlace;
    }
    return inPlace;
}

} // namespace plim
