#include "effects/OverlayWindow.h"

#include <QBackingStore>
#include <QBitmap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace plim {
namespace {

// The shape a window cut to what it draws must show exactly the pixels Qt's own alpha mask
// (threshold at half opacity) keeps, in the form region operations give, so that an unchanged
// shape compares equal and is never sent to the desktop again.
struct PictureCase {
    const char* name;
    QSize size;
    std::function<void(QImage&)> draw;
};

QRegion thresholdMask(const QImage& image)
{
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

TEST(OverlayWindowTest, OpaqueRegionIsWhatTheThresholdAlphaMaskKeeps)
{
    const std::vector<PictureCase> cases {
        { "nothing drawn", QSize(20, 10), [](QImage&) {} },
        { "every alpha once, in a row", QSize(256, 3),
            [](QImage& image) {
                for (int x = 0; x < 256; ++x) {
                    image.setPixelColor(x, 1, QColor(255, 0, 0, x));
                }
            } },
        { "a dashed antialiased ring", QSize(80, 40),
            [](QImage& image) {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                QPainterPath ring;
                ring.addRoundedRect(QRectF(3, 3, 74, 34), 5, 5);
                QPen pen(QColor(0, 120, 255));
                pen.setWidthF(2);
                pen.setDashPattern({ 3, 2 });
                pen.setDashOffset(0.7);
                painter.fillPath(ring, QColor(0, 120, 255, 18));
                painter.strokePath(ring, pen);
            } },
        { "bands that repeat, split and join", QSize(12, 8),
            [](QImage& image) {
                QPainter painter(&image);
                painter.fillRect(QRect(1, 0, 4, 3), Qt::black);
                painter.fillRect(QRect(7, 0, 3, 3), Qt::black);
                painter.fillRect(QRect(1, 3, 9, 2), Qt::black);
                painter.fillRect(QRect(0, 6, 12, 2), QColor(0, 0, 0, 127));
                painter.fillRect(QRect(11, 7, 1, 1), QColor(0, 0, 0, 128));
            } },
    };
    for (const PictureCase& picture : cases) {
        SCOPED_TRACE(picture.name);
        QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        picture.draw(image);
        const QRegion expected = thresholdMask(image);
        const QRegion shape = OverlayWindow::opaqueRegion(image, image.rect());
        EXPECT_TRUE((shape ^ expected).isEmpty());
        // Rectangles as region operations leave them, so that comparing two shapes compares
        // what they hold.
        QRegion united;
        for (const QRect& rect : shape) {
            united += rect;
        }
        EXPECT_EQ(shape, united);
        // A part of the picture gives the part of the shape, the rest left out.
        const QRect part(image.width() / 4, 1, image.width() / 2, image.height() - 1);
        EXPECT_TRUE((OverlayWindow::opaqueRegion(image, part) ^ (expected & part)).isEmpty());
        // Asked beyond the picture, it keeps to the picture.
        EXPECT_EQ(OverlayWindow::opaqueRegion(image, image.rect().adjusted(-5, -5, 5, 5)), shape);
    }
}

// Counts the paints a window is given, and what they cover.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Where nothing blends windows, a frame that moves what the window draws (a dash of the crawling
// ring, the outline moved) grows the shape where it now draws. That frame is painted once, and the
// window shows what was drawn, also where the shape grew and in a tall part copied in bands. The
// paint covers all that was drawn again, also outside the shape, so Qt's copy of the window holds
// the picture wherever the shape may grow: there the X server exposes the window, and Qt shows
// that part from its copy without painting.
TEST(OverlayWindowTest, AShapedFrameIsPaintedOnceAndShowsWhatWasDrawn)
{
    QRect square(10, 10, 20, 20);
    const QRect bar(60, 5, 6, 2 * OverlayWindow::copyBandRows + 9);
    const auto draw = [&](QPainter& painter) {
        painter.fillRect(bar, QColor(0, 0, 255));
        painter.fillRect(square, QColor(255, 0, 0));
    };
    bool drawn = false;
    OverlayWindow window(
        [&](QPainter& painter) {
            draw(painter);
            drawn = true;
        },
        [] { return false; });
    window.setGeometry(100, 100, 140, bar.bottom() + 10);
    PaintCounter counter;
    window.installEventFilter(&counter);
    window.show();
    // Until the window is exposed and painted: before that, Qt defers paints to the exposure.
    QElapsedTimer waited;
    waited.start();
    while (!(drawn && counter.paints > 0 && window.shape() == QRegion(square) + bar) && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
    }
    ASSERT_GT(counter.paints, 0);
    ASSERT_EQ(window.shape(), QRegion(square) + bar);
    // The native window is cut, the widget is not: Qt would clip every paint to a widget's mask.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->mask(), window.shape());
    EXPECT_TRUE(window.mask().isEmpty());

    counter.paints = 0;
    counter.painted = QRegion();
    const QRect before = square;
    square = QRect(90, 20, 30, 30);
    window.redraw(QRegion(before) + square);
    // Posted events alone: the paint and whatever it asks for afterwards, no exposure of the
    // desktop's.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(counter.paints, 1);
    EXPECT_TRUE((QRegion(before) + square - counter.painted).isEmpty());
    const QRegion shape = QRegion(square) + bar;
    EXPECT_EQ(window.shape(), shape);
    EXPECT_EQ(window.windowHandle()->mask(), shape);

    QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
    ASSERT_TRUE(device != nullptr && device->devType() == QInternal::Image);
    const QImage& shown = *static_cast<QImage*>(device);
    QImage expected(window.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        draw(painter);
    }
    int wrong = 0;
    for (const QRect& part : shape) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                wrong += shown.pixel(x, y) != expected.pixel(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace plim
