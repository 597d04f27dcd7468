/*
 * Checks two fills of LayerPainter against QPainter's own fillPath, pixel for pixel. A case
 * bundles a shape, a colour or brush and an optional painter set-up; a helper paints it on a
 * freshly made ground, by the reference call or by the one under test, and hands back the image.
 * The two images must then be equal with no tolerance. Before that, the reference is compared with
 * the same ground given an empty shape, so a case whose fill misses the picture fails instead of
 * passing as two equal blanks.
 */
#include "effects/LayerPainter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

namespace plim {
namespace {

// A fill cut into bands of rows must leave the very pixels one fill leaves: no seam between two
// bands, nothing lost or drawn twice at a band's edge, whatever the transform, clip or brush.
struct FillCase {
    const char* name;
    QSize size;
    QPainterPath path;
    QBrush brush;
    // May be empty. Runs after antialiasing is switched on and before the fill, so a transform,
    // clip, opacity or composition mode set here governs the fill.
    std::function<void(QPainter&)> setUp;
};

// Something below the fill, different from pixel to pixel, so that blending shows.
QImage background(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Alpha varies too: at x = 20, y = 30 the colour is (140, 150, 50) with alpha 600 %
            // 256 = 88, while row 0 and column 0 are fully transparent.
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256, (x * y) % 256));
        }
    }
    return image;
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The fill painted on an image, or on a pixmap, which takes the other road of a banded fill.
QImage filled(const FillCase& test, bool banded, bool onPixmap)
{
    QImage image = background(test.size);
    QPixmap pixmap;
    if (onPixmap) {
        // Made from the same pixels as the image, so both devices start from one ground.
        pixmap = QPixmap::fromImage(image);
    }
    QPainter painter;
    if (onPixmap) {
        painter.begin(&pixmap);
    } else {
        painter.begin(&image);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (test.setUp) {
        test.setUp(painter);
    }
    if (banded) {
        LayerPainter::fillPath(painter, test.path, test.brush);
    } else {
        painter.fillPath(test.path, test.brush);
    }
    // The painter must let go of its device before the pixels are read back or returned.
    painter.end();
    // A pixmap's own format depends on the platform; converting brings it to the format the image
    // road returns.
    return onPixmap ? pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

TEST(LayerPainterFillTest, ABandedFillDrawsWhatOneFillDraws)
{
    QLinearGradient gradient(0, 0, 0, 300);
    gradient.setColorAt(0, QColor(255, 0, 0, 40));
    gradient.setColorAt(1, QColor(0, 0, 255, 200));
    QPainterPath ellipse;
    // Spans x from 3.3 to 153.5, so that stretched by 1.5 it ends at 230.25, still inside a width
    // of 240.
    ellipse.addEllipse(QRectF(3.3, 2.6, 150.2, 287.9));
    // Takes y to 300 - y, so it suits pictures 300 high: a shape from y = 7.71 to 270.91 lands on
    // rows 29.09 to 292.29.
    const auto flipped = [](QPainter& painter) {
        // As a panel's content is painted: y up.
        painter.translate(0, 300);
        painter.scale(1, -1);
    };
    const std::vector<FillCase> cases {
        { "a translucent ring tint on half pixels", QSize(240, 300),
            roundedRect(QRectF(5.5, 5.5, 220, 280), 5), QColor(0, 120, 255, 40), {} },
        { "flipped, off the pixel grid", QSize(240, 300), roundedRect(QRectF(4.3, 7.71, 201.4, 263.2), 6),
            QColor(0, 120, 255, 40), flipped },
        { "opaque, under a clip of two rectangles", QSize(240, 300),
            roundedRect(QRectF(2.2, 1.1, 230, 290), 5), QColor(20, 200, 40),
            [](QPainter& painter) {
                // The rectangles overlap, so the clip's width changes on the way down: x 0 to 120
                // above row 37, 0 to 230 down to row 150, then 40 to 230 down to row 288.
                QRegion clip(QRect(0, 0, 120, 150));
                clip += QRect(40, 37, 190, 251);
                painter.setClipRegion(clip);
            } },
        { "a gradient, scaled and faded", QSize(240, 300), ellipse, QBrush(gradient),
            [](QPainter& painter) {
                painter.scale(1.5, 1);
                painter.setOpacity(0.6);
            } },
        { "a ring's tint under the ring's band, flipped", QSize(240, 300),
            roundedRect(QRectF(5.5, 5.5, 220, 280), 5), QColor(0, 120, 255, 40),
            [flipped](QPainter& painter) {
                // Set before the flip, so the hole stays at device rows 14 to 276. The flipped
                // fill covers 14.5 to 294.5, which leaves its sides and a strip at the bottom;
                // clipping after the flip would move the hole to rows 24 to 286.
                painter.setClipRegion(QRegion(0, 0, 240, 300) - QRegion(14, 14, 202, 262));
                flipped(painter);
            } },
        { "clipped to a rectangle under the flip, replacing what lies below", QSize(240, 300),
            roundedRect(QRectF(4.3, 7.71, 201.4, 263.2), 6), QColor(0, 120, 255, 40),
            [flipped](QPainter& painter) {
                // Here the flip comes first, so the clip is flipped with the shape: y 30 to 230
                // becomes rows 70 to 270.
                flipped(painter);
                painter.setClipRect(QRect(10, 30, 150, 200));
                painter.setCompositionMode(QPainter::CompositionMode_Source);
            } },
        { "a colour, scaled and faded", QSize(240, 300), ellipse, QColor(0, 120, 255, 40),
            [](QPainter& painter) {
                // The same shape, scale and opacity as the gradient's case, so a failure in one
                // alone points to the brush.
                painter.scale(1.5, 1);
                painter.setOpacity(0.6);
            } },
        { "shorter than two bands", QSize(240, 40), roundedRect(QRectF(5.5, 5.5, 200, 2.0 * 16 - 3), 5),
            QColor(0, 120, 255, 40), {} },
        { "a band's height exactly", QSize(240, 300), roundedRect(QRectF(0, 16, 200, 16 * 9), 0),
            QColor(0, 120, 255, 40), {} },
    };
    for (const FillCase& test : cases) {
        for (const bool onPixmap : { false, true }) {
            const QImage once = filled(test, false, onPixmap);
            const QImage banded = filled(test, true, onPixmap);
            const char* device = onPixmap ? "on a pixmap" : "on an image";
            // An empty path through the same device gives the untouched ground. ASSERT ends the
            // whole test here, whereas the EXPECT below lets the remaining cases run.
            ASSERT_NE(once, filled({ test.name, test.size, {}, {}, {} }, false, onPixmap))
                << test.name << ", " << device << ": the fill drew nothing";
            EXPECT_EQ(banded, once) << test.name << ", " << device;
        }
    }
}

// A rounded rectangle filled whole rows at a time between its corners must leave the very pixels
// the path's fill leaves: where its edges fall on whole pixels, and where they do not.
struct RoundedCase {
    const char* name;
    QSize size;
    // Kept apart from the path because fillRoundedRect takes the path, the rectangle and the
    // radius together; all three must describe one shape.
    QRectF rect;
    double radius;
    QColor color;
    std::function<void(QPainter&)> setUp;
};

// Filled over `background`, or on a clear picture as a frame fills what it redraws.
QImage roundedFilled(const RoundedCase& test, bool byRows, bool onClear)
{
    QImage image = background(test.size);
    if (onClear) {
        image.fill(Qt::transparent);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (test.setUp) {
        test.setUp(painter);
    }
    if (byRows) {
        LayerPainter::fillRoundedRect(
            painter, roundedRect(test.rect, test.radius), test.rect, test.radius, test.color);
    } else {
        painter.fillPath(roundedRect(test.rect, test.radius), test.color);
    }
    // Ended by hand, since the destructor would run only after the return value is made.
    painter.end();
    return image;
}

TEST(LayerPainterFillTest, ARoundedRectangleFilledByRowsDrawsWhatItsPathDraws)
{
    const auto flipped = [](QPainter& painter) {
        painter.translate(0, 300);
        painter.scale(1, -1);
    };
    // Premultiplied this is roughly (0, 8, 18), so being one level off in rounding is a large
    // share of the colour, and the exact comparison shows it.
    const QColor tint(0, 120, 255, 18);
    // Order matters: the moved ring shares radius and tint with cases before it, so it meets
    // whatever they left behind. Scaling by 1.5 puts edges on half pixels, 5 becoming 7.5, and a
    // radius of 20 cannot fit twice into a height of 30.
    const std::vector<RoundedCase> cases {
        { "a ring's tint on whole pixels, flipped", QSize(240, 300), QRectF(5, 5, 220, 280), 5, tint, flipped },
        { "moved by whole pixels, not flipped", QSize(240, 300), QRectF(3, 9, 200, 250), 5, tint,
            [](QPainter& painter) { painter.translate(7, -2); } },
        { "under the ring's band", QSize(240, 300), QRectF(5, 5, 220, 280), 5, tint,
            [flipped](QPainter& painter) {
                painter.setClipRegion(QRegion(0, 0, 240, 300) - QRegion(14, 14, 202, 262));
                flipped(painter);
            } },
        { "faded, opaque colour", QSize(240, 300), QRectF(10, 20, 200, 230), 6, QColor(20, 200, 40),
            [](QPainter& painter) { painter.setOpacity(0.6); } },
        { "replacing what lies below", QSize(240, 300), QRectF(10, 20, 200, 230), 5, tint,
            [](QPainter& painter) { painter.setCompositionMode(QPainter::CompositionMode_Source); } },
        { "another ring of the same corners, moved off the first", QSize(240, 300), QRectF(17, 40, 150, 120), 5,
            tint, flipped },
        { "a corner of half a pixel more", QSize(240, 300), QRectF(5, 5, 220, 280), 5.5, tint, flipped },
        { "square corners", QSize(240, 300), QRectF(5, 5, 220, 280), 0, tint, flipped },
        { "partly off the picture", QSize(240, 300), QRectF(-20, -30, 220, 380), 5, tint, flipped },
        { "off the pixel grid", QSize(240, 300), QRectF(4.3, 7.71, 201.4, 263.2), 6, tint, flipped },
        { "corners larger than the rectangle takes", QSize(240, 300), QRectF(5, 5, 220, 30), 20, tint, {} },
        { "scaled", QSize(240, 300), QRectF(5, 5, 100, 180), 5, tint,
            [](QPainter& painter) { painter.scale(1.5, 1.5); } },
    };
    // The outer loop, so the whole list runs over the picture before it runs on the clear ground.
    for (const bool onClear : { false, true }) {
        for (const RoundedCase& test : cases) {
            SCOPED_TRACE(onClear ? "on a clear picture" : "over a picture");
            const QImage byPath = roundedFilled(test, false, onClear);
            // A null rectangle adds nothing to the path, so this is the bare ground.
            ASSERT_NE(byPath, roundedFilled({ test.name, test.size, {}, 0, {}, {} }, false, onClear))
                << test.name << ": the fill drew nothing";
            // Twice: on a clear picture the corners come the second time from the pixels kept the
            // first, and those of another rectangle's corners of the same rounding before.
            EXPECT_EQ(roundedFilled(test, true, onClear), byPath) << test.name;
            EXPECT_EQ(roundedFilled(test, true, onClear), byPath) << test.name << ", again";
        }
    }
}

} // namespace
} // namespace plim
