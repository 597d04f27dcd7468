#include "app/foundation/SymbolImage.h"

#include "app/kit/SettingsTab.h"
#include "model/ClipKind.h"
#include "model/HistoryAction.h"
#include "model/HistoryFilter.h"
#include "model/RawEnum.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

namespace plim::test {

namespace {

    // Every symbol name the interface hands to the symbol set: those the model names for its
    // cases, and those the views name themselves.
    std::set<QString> namedSymbols()
    {
        std::set<QString> names;
        for (const HistoryAction action : allCases<HistoryAction>()) {
            names.insert(symbol(action));
        }
        for (const HistoryFilter filter : allCases<HistoryFilter>()) {
            names.insert(symbol(filter));
        }
        for (const ClipKind kind : allCases<ClipKind>()) {
            names.insert(symbol(kind));
        }
        for (const SettingsTab tab : allSettingsTabs) {
            names.insert(settingsTabSymbol(tab));
        }
        for (const char* name : {
                 // the popover's footer, tiles, rows and notices
                 "pause.fill", "arrow.up.arrow.down", "xmark.bin", "gearshape", "sparkles", "power",
                 "arrow.triangle.2.circlepath", "tray.full", "tray", "checklist", "doc.on.doc", "pin.fill",
                 "cursorarrow.rays", "rectangle.dashed", "text.bubble", "lock.shield", "pause.circle.fill",
                 "exclamationmark.triangle.fill", "arrow.down.circle.fill", "arrow.down.doc", "camera",
                 // the status icon's paused and attention looks
                 "pause.circle", "exclamationmark.circle",
                 // the history window
                 "magnifyingglass", "clock.arrow.circlepath", "exclamationmark.triangle", "tag.fill",
                 "arrow.down.to.line", "trash",
                 // the settings rows
                 "power", "arrow.down.circle", "hand.raised", "doc.text", "checkmark.circle", "folder",
                 "scissors", "photo.on.rectangle", "command",
                 // the comments panel and session bar
                 "text.bubble.fill", "stop.circle", "square.and.arrow.up", "checkmark", "xmark", "clock",
                 "scope", "pencil", "trash.fill", "arrow.uturn.backward", "circle", "checkmark.circle.fill",
                 // the preview after a plim and the update notice
                 "doc.plaintext", "text.quote", "photo.circle.fill", "arrow.up.right" }) {
            names.insert(QString::fromLatin1(name));
        }
        return names;
    }

} // namespace

// Each symbol is drawn from the set, in the colour asked for, with pixels in its square: no
// control of the interface is left blank on a desktop without an icon theme.
TEST(SymbolImageTest, EveryNamedSymbolIsDrawnInTheAskedColour)
{
    const QColor accent(0x48, 0x63, 0xEB);
    for (const QString& name : namedSymbols()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(SymbolImage::resourcePath(name).isEmpty()) << "no picture in the set";
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            SymbolImage::paint(painter, QRectF(0, 0, 24, 24), name, 16, accent);
        }
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() >= 128) {
                    ++drawn;
                }
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), accent.rgb()) << x << "," << y;
                }
            }
        }
        EXPECT_GE(drawn, 10) << "the symbol drew almost nothing";
        EXPECT_FALSE(SymbolImage::icon(name, accent).pixmap(16, 16).isNull());
    }
}

namespace {

    // The colour of the fully opaque pixels of `image` (none when they differ or there are
    // none), and how many pixels are more than half covered.
    std::pair<std::optional<QRgb>, int> opaqueColour(const QImage& image)
    {
        std::optional<QRgb> colour;
        bool mixed = false;
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                covered += qAlpha(pixel) >= 128 ? 1 : 0;
                if (qAlpha(pixel) == 255) {
                    mixed = mixed || (colour && *colour != pixel);
                    colour = pixel;
                }
            }
        }
        return { mixed ? std::nullopt : colour, covered };
    }

} // namespace

// A symbol is rendered once for each size, colour and scale and then kept: asked for again in
// another of them, in any order, it comes in that one, never in one made before it.
TEST(SymbolImageTest, EachSizeColourAndScaleIsItsOwnRendering)
{
    struct Request {
        const char* symbol;
        QSize pixels;
        QColor colour;
        qreal ratio;
    };
    const Request requests[] {
        { "trash", QSize(16, 16), QColor(0x48, 0x63, 0xEB), 1.0 },
        { "trash", QSize(16, 16), QColor(0xD9, 0x30, 0x25), 1.0 },
        { "trash", QSize(32, 32), QColor(0xD9, 0x30, 0x25), 2.0 },
        { "trash", QSize(32, 32), QColor(0xD9, 0x30, 0x25), 1.0 },
        { "pin.fill", QSize(16, 16), QColor(0x48, 0x63, 0xEB), 1.0 },
        { "trash", QSize(16, 16), QColor(0x48, 0x63, 0xEC), 1.0 },
    };
    for (int round = 0; round < 2; ++round) {
        for (const Request& request : requests) {
            SCOPED_TRACE(testing::Message() << request.symbol << " " << request.pixels.width() << " px "
                                            << qPrintable(request.colour.name()) << " x" << request.ratio
                                            << (round == 0 ? " (rendered)" : " (kept)"));
            const QImage image
                = SymbolImage::image(QString::fromLatin1(request.symbol), request.pixels, request.colour, request.ratio);
            ASSERT_EQ(image.size(), request.pixels);
            EXPECT_EQ(image.devicePixelRatio(), request.ratio);
            const auto [colour, count] = opaqueColour(image);
            EXPECT_GE(count, 4) << "the symbol drew almost nothing";
            ASSERT_TRUE(colour.has_value()) << "no opaque pixels, or opaque pixels of more than one colour";
            EXPECT_EQ(*colour, request.colour.rgba());

            // The icon of a colour draws that colour too, at the size asked for.
            const QImage iconImage
                = SymbolImage::icon(QString::fromLatin1(request.symbol), request.colour).pixmap(request.pixels).toImage();
            ASSERT_EQ(iconImage.size(), request.pixels);
            EXPECT_EQ(opaqueColour(iconImage).first, colour);
        }
    }
    EXPECT_TRUE(SymbolImage::image(QStringLiteral("no.such.symbol"), QSize(16, 16), Qt::black).isNull());
    EXPECT_TRUE(SymbolImage::image(QStringLiteral("trash"), QSize(), Qt::black).isNull());
}

TEST(SymbolImageTest, AnUnknownNameDrawsNothing)
{
    EXPECT_TRUE(SymbolImage::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(SymbolImage::icon(QStringLiteral("no.such.symbol")).isNull());
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        SymbolImage::paint(painter, QRectF(0, 0, 16, 16), QStringLiteral("no.such.symbol"), 16, Qt::black);
    }
    EXPECT_EQ(image.pixel(8, 8), 0u);
}

} // namespace plim::test
