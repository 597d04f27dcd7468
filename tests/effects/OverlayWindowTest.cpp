#include "effects/OverlayWindow.h"
#include "effects/OverlayHost.h"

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
#include <map>
#include <vector>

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
        { "runs of every length from every offset, at the threshold", QSize(71, 9),
            [](QImage& image) {
                for (int y = 0; y < image.height(); ++y) {
                    bool shown = y % 2 == 0;
                    int x = y;
                    for (int length = 1; x < image.width(); length = length % 9 + 1) {
                        for (int i = 0; i < length && x < image.width(); ++i, ++x) {
                            image.setPixelColor(x, y, QColor(0, 0, 0, shown ? 128 : 127));
                        }
                        shown = !shown;
                    }
                }
            } },
        { "long runs from every offset, at the threshold", QSize(300, 6),
            [](QImage& image) {
                for (int y = 0; y < image.height(); ++y) {
                    bool shown = y % 2 != 0;
                    int x = 3 * y;
                    for (int length = 1; x < image.width(); length = length % 41 + 1 + y) {
                        for (int i = 0; i < length && x < image.width(); ++i, ++x) {
                            image.setPixelColor(x, y, QColor(0, 0, 0, shown ? 128 : 127));
                        }
                        shown = !shown;
                    }
                }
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

// A host that shows pictures while it can, and keeps what it was handed.
class RecordingHost final : public OverlayHost {
public:
    struct Put {
        QImage picture;
        QRegion changed;
        QRegion shown;
    };
    bool takes = true;
    std::vector<Put> puts;
    int releases = 0;
    // Frames kept, by number, while it keeps them; the numbers shown, and how often all were
    // dropped.
    bool keeps = true;
    std::map<int, QImage> kept;
    std::vector<int> shownKept;
    int forgets = 0;

    void registerOverlayWindow(QWindow&) override { }
    void unregisterOverlayWindow(QWindow&) override { }
    bool putOverlayPixels(
        QWindow&, const QImage& picture, const QRegion& changed, const QRegion& shown) override
    {
        if (takes) {
            puts.push_back(Put { picture.copy(), changed, shown });
        }
        return takes;
    }
    void releaseOverlayPixels(QWindow&) override { ++releases; }
    bool keepOverlayPixels(QWindow&, int frame, const QImage& picture, const QRegion&, const QRegion&) override
    {
        if (keeps) {
            kept[frame] = picture.copy();
        }
        return keeps;
    }
    bool showKeptOverlayPixels(QWindow&, int frame) override
    {
        if (kept.count(frame) == 0) {
            return false;
        }
        shownKept.push_back(frame);
        return true;
    }
    void forgetKeptOverlayPixels(QWindow&) override
    {
        kept.clear();
        ++forgets;
    }
    // The steps of the crawl running, and the frame it shows when it is stopped.
    std::optional<std::vector<OverlayCrawlStep>> crawling;
    std::optional<int> crawlShows;
    bool crawlOverlayPixels(QWindow&, const std::vector<OverlayCrawlStep>& steps, double) override
    {
        crawling = steps;
        return true;
    }
    std::optional<int> stopOverlayCrawl(QWindow&) override
    {
        const std::optional<int> shown = crawling ? crawlShows : std::nullopt;
        crawling.reset();
        return shown;
    }
    ObserverToken observeScreenChanges(std::function<void()>) override { return {}; }
};

// A window whose host takes its pictures hands it each frame, the part asked for alone, with its
// shape, and paints nothing itself, cut or blended; once the host can take no more, the window is
// handed back and painted.
TEST(OverlayWindowTest, AHostThatTakesItsPicturesIsHandedEveryFrameUntilItCannot)
{
    QRect square(10, 10, 20, 20);
    bool blends = false;
    RecordingHost host;
    OverlayWindow window([&](QPainter& painter) { painter.fillRect(square, QColor(255, 0, 0)); },
        [&] { return blends; }, &host);
    window.setGeometry(100, 100, 140, 60);
    PaintCounter counter;
    window.installEventFilter(&counter);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (host.puts.empty() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(host.puts.empty());
    EXPECT_TRUE(window.isDrawnByHost());
    EXPECT_EQ(host.puts.front().changed, QRegion(window.rect()));
    EXPECT_EQ(host.puts.back().shown, QRegion(square));

    const QRect before = square;
    square = QRect(90, 20, 30, 30);
    const std::size_t putsBefore = host.puts.size();
    counter.paints = 0;
    window.redraw(QRegion(before) + square);
    window.redraw(square);
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(host.puts.size(), putsBefore + 1);
    const RecordingHost::Put& frame = host.puts.back();
    EXPECT_EQ(frame.changed, QRegion(before) + square);
    EXPECT_EQ(frame.shown, QRegion(square));
    EXPECT_EQ(window.shape(), QRegion(square));
    EXPECT_EQ(frame.picture.pixel(square.center()), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(frame.picture.pixel(before.center())), 0);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(host.releases, 0);

    // A frame drawn at once is handed before the call returns, with what was asked before it; the
    // frame posted for that ask then finds nothing left to hand.
    const QRect earlier = square;
    square = QRect(40, 5, 10, 10);
    window.redraw(earlier);
    window.redrawNow(square);
    ASSERT_EQ(host.puts.size(), putsBefore + 2);
    EXPECT_EQ(host.puts.back().changed, QRegion(earlier) + square);
    EXPECT_EQ(host.puts.back().shown, QRegion(square));
    EXPECT_EQ(host.puts.back().picture.pixel(square.center()), qRgb(255, 0, 0));
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(host.puts.size(), putsBefore + 2);
    EXPECT_EQ(counter.paints, 0);

    // The desktop starts blending windows: the host keeps the window, whose shape goes and all of
    // which is handed over once (what lay outside the shape was never sent); then the parts asked
    // for alone again. And back to a bare desktop: cut to what it draws again.
    const std::size_t putsBeforeBlending = host.puts.size();
    blends = true;
    const QRect cut = square;
    square = QRect(60, 30, 10, 10);
    window.redraw(QRegion(cut) + square);
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(host.puts.size(), putsBeforeBlending + 1);
    EXPECT_TRUE(window.isDrawnByHost());
    EXPECT_EQ(window.shape(), QRegion());
    EXPECT_EQ(host.puts.back().changed, QRegion(window.rect()));
    EXPECT_EQ(host.puts.back().shown, QRegion(window.rect()));
    EXPECT_EQ(host.puts.back().picture.pixel(square.center()), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(host.puts.back().picture.pixel(cut.center())), 0);
    const QRect blended = square;
    square = QRect(20, 40, 10, 10);
    window.redrawNow(QRegion(blended) + square);
    ASSERT_EQ(host.puts.size(), putsBeforeBlending + 2);
    EXPECT_EQ(host.puts.back().changed, QRegion(blended) + square);
    EXPECT_EQ(host.puts.back().shown, QRegion(window.rect()));
    EXPECT_EQ(host.puts.back().picture.pixel(square.center()), qRgb(255, 0, 0));
    blends = false;
    window.redrawNow(square);
    ASSERT_EQ(host.puts.size(), putsBeforeBlending + 3);
    EXPECT_EQ(window.shape(), QRegion(square));
    EXPECT_EQ(host.puts.back().shown, QRegion(square));
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(host.releases, 0);

    for (const bool blending : { false, true }) {
        SCOPED_TRACE(blending ? "blended" : "cut");
        blends = blending;
        host.takes = true;
        // Taken by the host again at the next frame Qt paints.
        window.update();
        waited.restart();
        while (!window.isDrawnByHost() && waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(window.isDrawnByHost());
        const int releases = host.releases;
        host.takes = false;
        counter.paints = 0;
        window.redraw(square);
        waited.restart();
        while (counter.paints == 0 && waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(window.isDrawnByHost());
        EXPECT_EQ(host.releases, releases + 1);
        EXPECT_GT(counter.paints, 0);
    }
}

// The frames of a crawl come round to the same drawings: a frame drawn under a key is kept (by the
// host too, where it keeps pictures) and shown again for the same key without drawing, with the
// shape it had, and the picture aside as it was drawn, until anything else is asked for or the
// part differs. A host that keeps nothing is handed the kept picture instead.
// A dashed bar whose dashes move a pixel a step and come round every four.
void paintDashedBar(QPainter& painter, const QRect& bar, int phase)
{
    for (int x = bar.left() + phase % 4; x <= bar.right(); x += 4) {
        painter.fillRect(QRect(x, bar.top(), 2, bar.height()), QColor(255, 0, 0));
    }
}

// Shows `window` and waits until its host draws it.
bool showDrawnByHost(OverlayWindow& window)
{
    window.setGeometry(100, 100, 140, 40);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.isDrawnByHost() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
    }
    return window.isDrawnByHost();
}

// The shape of the dashed bar within it.
QRegion dashedBarShape(const QRect& bar, int phase)
{
    QRegion shape;
    for (int x = bar.left() + phase % 4; x <= bar.right(); x += 4) {
        shape += QRect(x, bar.top(), 2, bar.height());
    }
    return shape & bar;
}

TEST(OverlayWindowTest, AFrameDrawnUnderAKeyIsShownAgainForThatKeyWithoutDrawing)
{
    for (const bool blends : { false, true })
    for (const bool keeps : { true, false }) {
        SCOPED_TRACE(keeps ? "the host keeps frames" : "the host keeps none");
        SCOPED_TRACE(blends ? "blended" : "cut");
        // A dashed bar whose dashes move a pixel a step and come round every four.
        int phase = 0;
        int draws = 0;
        const QRect bar(10, 10, 100, 4);
        RecordingHost host;
        host.keeps = keeps;
        bool blending = blends;
        OverlayWindow window(
            [&](QPainter& painter) {
                ++draws;
                paintDashedBar(painter, bar, phase);
            },
            [&] { return blending; }, &host);
        ASSERT_TRUE(showDrawnByHost(window));
        const auto expectedShape = [&](int at) { return blending ? QRegion() : dashedBarShape(bar, at); };

        const QRegion part(bar);
        std::map<int, QRegion> shapes;
        std::map<int, QImage> pictures;
        // Drawn twice round, kept the second time.
        for (phase = 0; phase < 8; ++phase) {
            draws = 0;
            window.redrawNow(part, OverlayWindow::FrameKey { phase % 4 });
            EXPECT_EQ(draws, 1);
            EXPECT_EQ(window.keptFrameCount(), phase < 4 ? 0U : std::size_t(phase - 3));
            shapes[phase % 4] = window.shape();
            pictures[phase % 4] = host.puts.back().picture.copy(bar);
            EXPECT_EQ(shapes[phase % 4] & bar, expectedShape(phase));
            EXPECT_EQ(OverlayWindow::opaqueRegion(host.puts.back().picture, bar), dashedBarShape(bar, phase));
        }
        EXPECT_EQ(window.keptFrameCount(), 4U);
        EXPECT_EQ(window.keptOnHostCount(), keeps ? 4U : 0U);
        EXPECT_NE(pictures[0], pictures[1]);

        // Round again: nothing drawn, each frame as it was.
        const std::size_t puts = host.puts.size();
        draws = 0;
        for (phase = 8; phase < 12; ++phase) {
            window.redrawNow(part, OverlayWindow::FrameKey { phase % 4 });
            EXPECT_EQ(window.shape(), shapes[phase % 4]);
            EXPECT_EQ(window.windowHandle()->mask(), shapes[phase % 4]);
            if (!keeps) {
                ASSERT_EQ(host.puts.size(), puts + std::size_t(phase - 7));
                EXPECT_EQ(host.puts.back().changed, part);
                EXPECT_EQ(host.puts.back().picture.copy(bar), pictures[phase % 4]);
            }
        }
        EXPECT_EQ(draws, 0);
        if (keeps) {
            EXPECT_EQ(host.shownKept, (std::vector<int> { 0, 1, 2, 3 }));
            EXPECT_EQ(host.puts.size(), puts);
        }

        // Anything else asked for lets the kept frames go: the next frame is drawn.
        const struct {
            const char* name;
            std::function<void()> ask;
        } changes[] = {
            { "another part asked for", [&] { window.redraw(QRect(0, 0, 5, 5)); } },
            { "the frame's part differs", [&] { window.redrawNow(QRegion(bar.adjusted(0, 0, 0, 1)), OverlayWindow::FrameKey { 9 }); } },
            { "a frame without a key", [&] { window.redrawNow(part); } },
            { "the desktop starts or stops blending windows",
                [&] {
                    blending = !blending;
                    window.redrawNow(part, OverlayWindow::FrameKey { 0 });
                } },
        };
        for (const auto& change : changes) {
            SCOPED_TRACE(change.name);
            for (int round = 0; round < 2; ++round) {
                window.redrawNow(part, OverlayWindow::FrameKey { 0 });
                window.redrawNow(part, OverlayWindow::FrameKey { 1 });
            }
            ASSERT_GE(window.keptFrameCount(), 1U);
            const int forgets = host.forgets;
            change.ask();
            for (int turn = 0; turn < 3; ++turn) {
                QCoreApplication::sendPostedEvents();
            }
            EXPECT_EQ(host.forgets, forgets + (keeps ? 1 : 0));
            phase = 1;
            draws = 0;
            window.redrawNow(part, OverlayWindow::FrameKey { 1 });
            EXPECT_EQ(draws, 1);
            EXPECT_EQ(window.shape() & bar, expectedShape(1));
        }
    }
}

// Once every drawing of a crawl is kept, the host shows them in turn on its own; anything else
// asked of the window stops it first and takes the frame it shows as the one drawn last, so what
// is drawn next joins that frame, not the one drawn before the crawl.
TEST(OverlayWindowTest, ACrawlShownByTheHostStopsAtAnythingElseAndLeavesItsFrameAsDrawn)
{
    const struct {
        const char* name;
        std::function<void(OverlayWindow&, const QRegion&)> ask;
    } stops[] = {
        { "another part asked for", [](OverlayWindow& window, const QRegion&) { window.redraw(QRect(0, 0, 5, 5)); } },
        { "a frame drawn now", [](OverlayWindow& window, const QRegion&) { window.redrawNow(QRect(0, 0, 5, 5)); } },
        { "a move", [](OverlayWindow& window, const QRegion&) { window.move(window.pos() + QPoint(7, 0)); } },
        { "hidden", [](OverlayWindow& window, const QRegion&) { window.hide(); } },
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        int phase = 0;
        const QRect bar(10, 10, 100, 4);
        RecordingHost host;
        OverlayWindow window([&](QPainter& painter) { paintDashedBar(painter, bar, phase); }, [] { return false; }, &host);
        int stopped = 0;
        window.setCrawlStopHandler([&] { ++stopped; });
        ASSERT_TRUE(showDrawnByHost(window));
        const QRegion part(bar);
        std::map<int, QRegion> shapes;
        std::map<int, QImage> pictures;
        for (phase = 0; phase < 8; ++phase) {
            window.redrawNow(part, OverlayWindow::FrameKey { phase % 4 });
            shapes[phase % 4] = window.shape();
            pictures[phase % 4] = host.puts.back().picture.copy(bar);
        }
        ASSERT_EQ(window.keptOnHostCount(), 4U);

        // A step whose drawing is not kept: nothing crawls.
        const auto step = [](double at, int key) { return OverlayWindow::CrawlStep { at, OverlayWindow::FrameKey { key } }; };
        EXPECT_FALSE(window.crawl({ step(1, 0), step(2, 9) }, 4));
        EXPECT_FALSE(host.crawling.has_value());
        EXPECT_FALSE(window.isCrawling());

        ASSERT_TRUE(window.crawl({ step(1, 0), step(2, 1), step(3, 2), step(4, 3) }, 4));
        ASSERT_TRUE(host.crawling.has_value());
        ASSERT_EQ(host.crawling->size(), 4U);
        // The host keeps the frames in the order they were kept: key k as frame number k.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ((*host.crawling)[std::size_t(k)].frame, k);
            EXPECT_EQ((*host.crawling)[std::size_t(k)].at, k + 1);
        }
        // The last drawn was key 3; the crawl shows key 1 when it stops.
        host.crawlShows = 1;
        const std::size_t puts = host.puts.size();
        stop.ask(window, part);
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(host.crawling.has_value());
        EXPECT_FALSE(window.isCrawling());
        EXPECT_EQ(stopped, 1);
        EXPECT_EQ(window.shape() & part, shapes[1] & part);
        if (window.isVisible() && host.puts.size() > puts) {
            // Drawn again around the bar: the bar as the crawl left it.
            EXPECT_EQ(host.puts.back().picture.copy(bar), pictures[1]);
        }
    }
}

// Qt maps a window when it is shown and paints it only when its event loop comes round again:
// the first frame (and, shown again, the current one) is handed to the host before show() returns,
// cut to its shape where nothing blends windows, whole where the desktop does, so that the window
// never shows unpainted pixels however late that paint comes.
TEST(OverlayWindowTest, TheFirstFrameIsHandedToTheHostBeforeTheWindowShows)
{
    const struct {
        const char* name;
        bool blends;
    } cases[] = { { "bare desktop", false }, { "compositing manager", true } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QRect square(10, 10, 20, 20);
        RecordingHost host;
        OverlayWindow window([&](QPainter& painter) { painter.fillRect(square, QColor(255, 0, 0)); },
            [&] { return test.blends; }, &host);
        window.setGeometry(100, 100, 140, 60);
        window.redraw();
        window.show();
        ASSERT_EQ(host.puts.size(), 1U);
        EXPECT_EQ(host.puts.front().changed, QRegion(window.rect()));
        EXPECT_EQ(host.puts.front().shown, test.blends ? QRegion(window.rect()) : QRegion(square));
        EXPECT_EQ(host.puts.front().picture.pixel(square.center()), qRgb(255, 0, 0));
        EXPECT_EQ(window.shape(), test.blends ? QRegion() : QRegion(square));

        // Hidden, drawn anew, shown again: the new picture before the window shows, never the old.
        window.hide();
        const QRect before = square;
        square = QRect(90, 20, 30, 30);
        window.redraw(QRegion(before) + square);
        const std::size_t putsBefore = host.puts.size();
        window.show();
        ASSERT_EQ(host.puts.size(), putsBefore + 1);
        EXPECT_EQ(host.puts.back().picture.pixel(square.center()), qRgb(255, 0, 0));
        EXPECT_EQ(qAlpha(host.puts.back().picture.pixel(before.center())), 0);
        EXPECT_EQ(host.puts.back().shown, test.blends ? QRegion(window.rect()) : QRegion(square));
    }
}

} // namespace
} // namespace plim
