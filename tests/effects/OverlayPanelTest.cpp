#include "EffectsTestEnvironment.h"

#include "effects/MarchingAnts.h"
#include "effects/OverlayPanel.h"
#include "effects/OverlayWindow.h"
#include "effects/ShapeLayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainterPath>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace plim {
namespace {

class OverlayPanelTest : public ::testing::Test {
protected:
    // A ring along `path` over the whole panel, its ants crawling, shown where nothing blends
    // translucent windows.
    void showCrawlingRing(OverlayPanel& panel, Rect frame, const QPainterPath& path, std::optional<QColor> fill,
        QColor stroke)
    {
        env.preferences.setShowsTranslucentWindows(false);
        panel.setFrame(frame);
        auto ring = std::make_shared<ShapeLayer>();
        ring->setFrame(Rect(0, 0, frame.width(), frame.height()));
        ring->setPath(path);
        if (fill) {
            ring->setFillColor(*fill);
        }
        ring->setStrokeColor(stroke);
        MarchingAnts::styleOutline(*ring);
        panel.contentLayer().addSublayer(ring);
        bool running = false;
        MarchingAnts::update(*ring, running, false, env.platform.clock().uptime());
        panel.orderFrontRegardless();
        // Until the window is exposed: Qt defers a window's paints to its exposure.
        QElapsedTimer waited;
        waited.start();
        const QWindow* handle = panel.window().windowHandle();
        while (handle && !handle->isExposed() && waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    // A ring with its ants crawling and nothing else, over the whole of a 120 by 60 panel.
    void showPlainRing(OverlayPanel& panel)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(1.5, 2.25, 116, 55), 5, 5);
        showCrawlingRing(panel, Rect(100, 200, 120, 60), path, std::nullopt, QColor(0, 120, 255));
    }

    // The time the ants take to crawl one step.
    static double crawlStepSeconds()
    {
        return ShapeLayer::dashPhaseStep * MarchingAnts::duration / std::abs(MarchingAnts::phaseTravel);
    }

    // The shape the panel's window is cut to where nothing blends translucent windows.
    static QRegion shapeOf(const OverlayPanel& panel)
    {
        return dynamic_cast<const OverlayWindow&>(panel.window()).shape();
    }

    // The cut window shows what a whole repaint of the panel at this instant draws at least half
    // opaque, each pixel as that repaint draws it.
    static void expectShowsAWholeRepaint(OverlayPanel& panel)
    {
        const QImage shown = panel.window().grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage whole = panel.snapshot(1);
        ASSERT_EQ(shown.size(), whole.size());
        const QRegion shape = shapeOf(panel);
        const QRegion wholeShape = OverlayWindow::opaqueRegion(whole, whole.rect());
        const QRegion apart = shape.xored(wholeShape);
        ASSERT_TRUE(apart.isEmpty()) << "apart at " << apart.boundingRect().x() << "," << apart.boundingRect().y() << " " << apart.boundingRect().width() << "x" << apart.boundingRect().height() << " alpha " << qAlpha(whole.pixel(apart.boundingRect().topLeft())) << " drawn " << qAlpha(shown.pixel(apart.boundingRect().topLeft())) << " in shape " << shape.contains(apart.boundingRect().topLeft());
        for (const QRect& part : shape) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                for (int x = part.left(); x <= part.right(); ++x) {
                    ASSERT_EQ(shown.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
                }
            }
        }
    }

    // Counts the paints of the window it filters.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    };

    test::EffectsTestEnvironment env;
};

TEST_F(OverlayPanelTest, IsAFramelessClickThroughWindowThatNeverTakesFocus)
{
    OverlayPanel panel(env.environment, Size { 10, 10 });
    const QWidget& window = panel.window();
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(window.isWindow());
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(window.focusPolicy(), Qt::NoFocus);

    panel.orderFrontRegardless();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(window.isActiveWindow());
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    panel.orderOut();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(OverlayPanelTest, IsRegisteredAsOurOwnWindowWhileItLives)
{
    QWindow* handle = nullptr;
    {
        OverlayPanel panel(env.environment, Size { 10, 10 });
        handle = panel.window().windowHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(env.overlayHost.registered(), (std::set<QWindow*> { handle }));

        // The shadow changes the native window; whichever window it has now is the one known.
        panel.setHasShadow(true);
        panel.orderFrontRegardless();
        EXPECT_EQ(env.overlayHost.registered(), (std::set<QWindow*> { panel.window().windowHandle() }));
        EXPECT_FALSE(panel.window().windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    }
    EXPECT_TRUE(env.overlayHost.registered().empty());
}

TEST_F(OverlayPanelTest, FramesInScreenSpaceLandOnTheDesktopFlipped)
{
    OverlayPanel panel(env.environment, Size { 10, 10 });
    // The first screen is 900 points high: a frame 200 above its bottom edge and 40 high has its
    // top 660 below the screen's top edge.
    panel.setFrame(Rect(100, 200, 50, 40));
    EXPECT_EQ(panel.window().geometry(), QRect(100, 660, 50, 40));
    EXPECT_EQ(panel.contentLayer().frame(), Rect(0, 0, 50, 40));
    // Fractional points land on the whole pixels around them.
    panel.setFrame(Rect(10.5, 20.25, 5, 5));
    EXPECT_EQ(panel.window().geometry(), QRect(10, 874, 6, 6));
}

// A panel moved on every pointer move would build a new window surface at every new size: shown
// and without a shadow, it keeps the larger window while its content shrinks, the content at the
// window's top left corner.
TEST_F(OverlayPanelTest, AShownPanelKeepsItsLargerWindowWhileItsContentShrinks)
{
    struct Case {
        const char* name;
        bool shadow;
        bool shown;
        Rect next;
        QRect window;
    };
    // The panel first shows 80 by 40 points with its bottom left at (100, 200); the first screen
    // is 900 points high.
    const std::vector<Case> cases {
        { "smaller, kept", false, true, Rect(10, 20, 30, 10), QRect(10, 870, 80, 40) },
        { "smaller and inside, stays put", false, true, Rect(110, 210, 30, 10), QRect(100, 660, 80, 40) },
        { "just beyond, grows to take it in", false, true, Rect(110, 190, 30, 10), QRect(100, 660, 80, 50) },
        { "wider, grows to both", false, true, Rect(10, 20, 120, 10), QRect(10, 870, 120, 40) },
        { "far smaller, its own size", false, true, Rect(10, 20, 10, 10), QRect(10, 870, 10, 10) },
        { "hidden, its own size", false, false, Rect(10, 20, 30, 10), QRect(10, 870, 30, 10) },
        { "with a shadow, its own size", true, true, Rect(10, 20, 30, 10), QRect(10, 870, 30, 10) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayPanel panel(env.environment, Size { 10, 10 });
        panel.setHasShadow(c.shadow);
        panel.setFrame(Rect(100, 200, 80, 40));
        panel.orderFrontRegardless();
        if (!c.shown) {
            panel.orderOut();
        }
        panel.setFrame(c.next);
        EXPECT_EQ(panel.window().geometry(), c.window);
        EXPECT_EQ(panel.contentLayer().frame(), Rect(Point { 0, 0 }, c.next.size));
    }
}

TEST_F(OverlayPanelTest, AnimationTakesTheNewValuesAtOnceAndShowsTheWayThere)
{
    OverlayPanel panel(env.environment, Size { 10, 10 });
    panel.setFrame(Rect(0, 0, 10, 10));
    panel.setAlpha(0);
    panel.orderFrontRegardless();
    bool completed = false;
    panel.animate(
        PanelAnimation { 0.2, TimingFunction::linear, 1.0, Point { 0, 20 } }, [&] { completed = true; });

    EXPECT_EQ(panel.alpha(), 1);
    EXPECT_EQ(panel.frame().origin, (Point { 0, 20 }));
    EXPECT_EQ(panel.presentedAlpha(), 0);
    env.advance(0.1);
    EXPECT_NEAR(panel.presentedAlpha(), 0.5, 1e-9);
    EXPECT_NEAR(panel.presentedFrame().origin.y, 10, 1e-9);
    EXPECT_FALSE(completed);
    env.advance(0.1);
    EXPECT_TRUE(completed);
    EXPECT_EQ(panel.presentedAlpha(), 1);
    EXPECT_EQ(panel.presentedFrame(), panel.frame());
    EXPECT_EQ(panel.window().geometry(), QRect(0, 870, 10, 10));
    // Nothing moves any more, so nothing keeps repainting.
    env.advance(0.1);
    EXPECT_EQ(env.platform.scheduler().pendingCount(), 0u);
}

TEST_F(OverlayPanelTest, SnapshotPaintsContentWithThePanelAlpha)
{
    OverlayPanel panel(env.environment, Size { 20, 10 });
    panel.contentLayer().setBackgroundColor(QColor(Qt::green));
    panel.setAlpha(0.5);
    const QImage image = panel.snapshot(2);
    EXPECT_EQ(image.size(), QSize(40, 20));
    EXPECT_NEAR(image.pixelColor(20, 10).alphaF(), 0.5, 0.01);
    EXPECT_EQ(image.pixelColor(20, 10).green(), 255);
}

// Where nothing blends translucent windows, the window is cut to what it draws. A frame of the
// crawling ants redraws only the band along the ring, and the shape it leaves must be the one a
// whole repaint of the same instant gives.
TEST_F(OverlayPanelTest, AFrameOfTheAntsShapesTheWindowAsAWholeRepaintWould)
{
    OverlayPanel panel(env.environment, Size { 80, 40 });
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, 76, 36), 5, 5);
    showCrawlingRing(panel, Rect(100, 200, 80, 40), path, std::nullopt, QColor(Qt::red));
    const QRegion first = shapeOf(panel);
    ASSERT_FALSE(first.isEmpty());

    for (int frame = 0; frame < 5; ++frame) {
        env.advance(1.0 / 60);
        QCoreApplication::processEvents();
    }
    const QRegion crawled = shapeOf(panel);
    EXPECT_NE(crawled, first);
    // The middle of the ring stays out of the shape: nothing is drawn there.
    EXPECT_FALSE(crawled.contains(QPoint(40, 20)));
    panel.window().repaint();
    EXPECT_EQ(shapeOf(panel), crawled);
}

// The shape of a crawling ring is many rectangles, a few for each dash. Qt must not clear, copy and
// send each of them at every paint: a frame of the ants paints the band along the ring (a dozen
// rectangles or so), a whole repaint the whole window, and the X server cuts the window to its
// shape.
TEST_F(OverlayPanelTest, AShapedWindowPaintsAFewRectanglesWhateverItsShape)
{
    OverlayPanel panel(env.environment, Size { 120, 60 });
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 2.25, 116, 55), 5, 5);
    showCrawlingRing(panel, Rect(100, 200, 120, 60), path, std::nullopt, QColor(0, 120, 255));
    ASSERT_GT(shapeOf(panel).rectCount(), 50);

    struct PaintRegions : QObject {
        std::vector<int> rectCounts;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                rectCounts.push_back(static_cast<QPaintEvent*>(event)->region().rectCount());
            }
            return false;
        }
    } regions;
    panel.window().installEventFilter(&regions);
    for (int frame = 0; frame < 6; ++frame) {
        env.advance(crawlStepSeconds());
        QCoreApplication::processEvents();
    }
    panel.window().repaint();
    panel.window().removeEventFilter(&regions);
    ASSERT_GE(regions.rectCounts.size(), 6u);
    EXPECT_LE(*std::max_element(regions.rectCounts.begin(), regions.rectCounts.end()), 16)
        << testing::PrintToString(regions.rectCounts);
    EXPECT_EQ(regions.rectCounts.back(), 1);
}

// A frame of the ants redraws the band along the ring and leaves the rest of the picture as the
// last frame drew it: every pixel the cut window shows must be what a whole repaint of the same
// instant draws, for a filled ring with its square corners and its rounder ones, frame after
// frame, and the window shows what that repaint draws half opaque. Each step of the test ends
// clear of the crawl's own (whose frame is due a millisecond after it), so the window shows that
// instant; a tick between two steps of the crawl draws nothing.
TEST_F(OverlayPanelTest, AFrameOfTheAntsDrawsEveryPixelAsAWholeRepaintWould)
{
    for (const double radius : { 5.0, 14.0 }) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        OverlayPanel panel(env.environment, Size { 120, 60 });
        QPainterPath path;
        path.addRoundedRect(QRectF(1.5, 2.25, 116, 55), radius, radius);
        showCrawlingRing(panel, Rect(100, 200, 120, 60), path, QColor(0, 120, 255, 18), QColor(0, 120, 255));

        for (int frame = 0; frame < 7; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            env.advance((1 + frame % 3) / 60.0 + 0.002);
            QCoreApplication::processEvents();
            expectShowsAWholeRepaint(panel);
        }
    }
}

// A ring that moves elsewhere in a window that stays put (the aim going from element to element) is
// drawn where the cut window shows it, its old place cleared: the window shows what a whole repaint
// draws half opaque, each of those pixels as it draws them. The middle of the ring, where only its
// faint tint lies, is not drawn at all; a tint that is not faint is.
TEST_F(OverlayPanelTest, AMovedRingIsDrawnWhereTheCutWindowShowsIt)
{
    struct Case {
        const char* name;
        int tintAlpha;
        bool middleDrawn;
    };
    for (const Case& each : { Case { "faint tint", 18, false }, Case { "no tint", 0, false },
             Case { "solid tint", 200, true } }) {
        SCOPED_TRACE(each.name);
        OverlayPanel panel(env.environment, Size { 200, 100 });
        QPainterPath path;
        path.addRoundedRect(QRectF(10, 10, 100, 60), 5, 5);
        showCrawlingRing(panel, Rect(100, 200, 200, 100), path,
            each.tintAlpha > 0 ? std::optional(QColor(0, 120, 255, each.tintAlpha)) : std::nullopt, QColor(0, 120, 255));
        expectShowsAWholeRepaint(panel);
        auto& ring = static_cast<ShapeLayer&>(*panel.contentLayer().sublayers().back());

        QPainterPath moved;
        moved.addRoundedRect(QRectF(60, 20, 120, 70), 5, 5);
        ring.setPath(moved);
        QCoreApplication::processEvents();
        expectShowsAWholeRepaint(panel);
        // The picture behind the window, in the middle of the new ring only (y up in the layers,
        // down in the window): its tint where it is drawn, nothing where it is not.
        const QImage drawn = panel.window().grab().toImage();
        EXPECT_EQ(qAlpha(drawn.pixel(150, 50)), each.middleDrawn ? each.tintAlpha : 0);
        EXPECT_EQ(qAlpha(panel.snapshot(1).pixel(150, 50)), each.tintAlpha);
    }
}

// The many writes of one change (a caption laid out anew, a ring moved and its crawl begun) are
// taken in together when the batch that holds them ends: nothing is asked of the window or the
// ticker meanwhile, and then the window shows the whole change and the crawl's next step is due.
TEST_F(OverlayPanelTest, WritesInAChangeBatchAreTakenInWhenItEnds)
{
    OverlayPanel panel(env.environment, Size { 200, 100 });
    QPainterPath path;
    path.addRoundedRect(QRectF(10, 10, 100, 60), 5, 5);
    showCrawlingRing(panel, Rect(100, 200, 200, 100), path, QColor(0, 120, 255, 18), QColor(0, 120, 255));
    auto& ring = static_cast<ShapeLayer&>(*panel.contentLayer().sublayers().back());
    bool running = true;
    MarchingAnts::stop(ring, running);
    // The frame due for the crawl's next step finds nothing moving and ends the ticking.
    env.advance(crawlStepSeconds());
    QCoreApplication::processEvents();
    ASSERT_FALSE(env.platform.scheduler().secondsUntilNextTask().has_value());
    const QImage before = panel.window().grab().toImage();
    {
        const OverlayPanel::ChangeBatch batch(panel);
        QPainterPath moved;
        moved.addRoundedRect(QRectF(60, 20, 120, 70), 5, 5);
        ring.setPath(moved);
        MarchingAnts::update(ring, running, false, env.platform.clock().uptime());
        {
            // A batch within the first ends with it.
            const OverlayPanel::ChangeBatch inner(panel);
            ring.setLineWidth(3);
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(env.platform.scheduler().secondsUntilNextTask().has_value());
        EXPECT_EQ(panel.window().grab().toImage(), before);
    }
    const std::optional<double> wait = env.platform.scheduler().secondsUntilNextTask();
    ASSERT_TRUE(wait.has_value());
    EXPECT_LE(*wait, crawlStepSeconds());
    QCoreApplication::processEvents();
    expectShowsAWholeRepaint(panel);
}

// The dashes crawl a whole step at a time (about 17 steps a second): a frame between two steps
// would draw what is on screen already, so the window is painted once a step, not once a tick.
// Nor does anything wake the panel between two steps: it is woken when the ants have crawled a
// step, and each time it repaints. A fade that begins meanwhile brings its frames back at once.
TEST_F(OverlayPanelTest, TheAntsWakeThePanelAndRepaintItOncePerStepTheyCrawl)
{
    OverlayPanel panel(env.environment, Size { 120, 60 });
    showPlainRing(panel);
    PaintCounter counter;
    panel.window().installEventFilter(&counter);
    const double tenPoints = MarchingAnts::duration * 10 / std::abs(MarchingAnts::phaseTravel);
    const int steps = int(10 / ShapeLayer::dashPhaseStep);
    // Ten points, a sixth of a step at a time.
    for (int tick = 0; tick < 6 * steps; ++tick) {
        env.advance(tenPoints / (6 * steps));
        QCoreApplication::processEvents();
    }
    EXPECT_GE(counter.paints, steps - 1);
    EXPECT_LE(counter.paints, steps + 1);

    // Ten more, from one wake-up of the panel to the next.
    counter.paints = 0;
    double waited = 0;
    int wakeUps = 0;
    for (;;) {
        const std::optional<double> wait = env.platform.scheduler().secondsUntilNextTask();
        ASSERT_TRUE(wait.has_value());
        if (waited + *wait > tenPoints) {
            break;
        }
        env.advance(*wait);
        waited += *wait;
        ++wakeUps;
        QCoreApplication::processEvents();
    }
    panel.window().removeEventFilter(&counter);
    EXPECT_GE(wakeUps, steps - 1);
    EXPECT_LE(wakeUps, steps + 1);
    EXPECT_GE(counter.paints, wakeUps - 1);

    panel.animate(PanelAnimation { 0.2, TimingFunction::linear, 0.5, std::nullopt }, {});
    const std::optional<double> wait = env.platform.scheduler().secondsUntilNextTask();
    ASSERT_TRUE(wait.has_value());
    EXPECT_LE(*wait, 1.0 / 60 + 1e-9);
}

// A key that reached the program while it was busy acts before the next frame is drawn: the
// panel asks for waiting input when a frame falls due. A key that leaves the panel showing has
// the frame drawn on the next turn, at the same instant; one that hides the panel leaves no frame
// to draw.
TEST_F(OverlayPanelTest, InputWaitingWhenAFrameFallsDueActsBeforeTheFrame)
{
    for (const bool hides : { false, true }) {
        SCOPED_TRACE(hides ? "the key hides the panel" : "the key leaves the panel showing");
        OverlayPanel panel(env.environment, Size { 120, 60 });
        showPlainRing(panel);
        int asked = 0;
        int keys = 0;
        env.platform.scheduler().setInputPump([&] {
            ++asked;
            if (keys > 0) {
                return false;
            }
            ++keys;
            if (hides) {
                panel.orderOut();
            }
            return true;
        });
        const std::optional<double> due = env.platform.scheduler().secondsUntilNextTask();
        ASSERT_TRUE(due.has_value());
        env.advance(*due);
        EXPECT_EQ(keys, 1);
        EXPECT_EQ(panel.isVisible(), !hides);
        if (hides) {
            // Nothing more asks: no frame is due for a hidden panel.
            EXPECT_EQ(asked, 1);
            env.advance(1);
            EXPECT_EQ(asked, 1);
        } else {
            // The frame put off came on the next turn, without asking again (a stream of input
            // never starves the drawing), and the frames go on from there.
            EXPECT_EQ(asked, 1);
            env.advance(0.5);
            EXPECT_GT(asked, 1);
        }
        env.platform.scheduler().setInputPump({});
    }
}

// The window that kept its larger size must show nothing of what the content drew where it no
// longer is: the shape holds the smaller content alone, as a whole repaint gives it.
TEST_F(OverlayPanelTest, AShapedWindowThatKeptItsSizeShowsNothingOfTheLargerContent)
{
    env.preferences.setShowsTranslucentWindows(false);
    OverlayPanel panel(env.environment, Size { 80, 40 });
    panel.setFrame(Rect(100, 200, 80, 40));
    panel.contentLayer().setBackgroundColor(QColor(Qt::red));
    panel.orderFrontRegardless();
    QCoreApplication::processEvents();
    ASSERT_EQ(shapeOf(panel), QRegion(0, 0, 80, 40));

    // Inside the window it has, which stays put: the content 20 pixels in and 10 down.
    panel.setFrame(Rect(120, 220, 30, 10));
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.window().geometry(), QRect(100, 660, 80, 40));
    EXPECT_EQ(shapeOf(panel), QRegion(20, 10, 30, 10));
    panel.window().repaint();
    EXPECT_EQ(shapeOf(panel), QRegion(20, 10, 30, 10));

    // Growing back within the kept window brings the content's whole shape back.
    panel.setFrame(Rect(120, 220, 60, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(shapeOf(panel), QRegion(20, 0, 60, 30));
}

} // namespace
} // namespace plim
