#include "EffectsTestEnvironment.h"

#include "effects/Animation.h"
#include "effects/Layer.h"
#include "effects/LayerPainter.h"
#include "effects/MarchingAnts.h"
#include "effects/OverlayWindow.h"
#include "effects/ShapeLayer.h"
#include "effects/TextLayer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace plim {
namespace {

// The animations the tests below read: a fade, the same eased, the ants' crawl and a scale through
// three key frames.
struct SampleAnimations {
    SampleAnimations()
    {
        eased.timing = TimingFunction::easeOut;
        looping.repeat = Repeat::indefinitely;
    }

    Animation linear = Animation::basic(AnimatedProperty::opacity, 1, 0, 0.2, 10);
    Animation eased = linear;
    Animation looping = Animation::basic(AnimatedProperty::lineDashPhase, 0, -20, 0.6, 10);
    Animation keyframes = Animation::group(
        { AnimationTrack::keyframes(AnimatedProperty::transformScale, { 0.2, 1.2, 0 }, { 0, 0.35, 1 }) }, 1, 0);
};

TEST(AnimationTest, ValuesOverTime)
{
    const SampleAnimations samples;
    const Animation& linear = samples.linear;
    const Animation& eased = samples.eased;
    Animation filled = linear;
    filled.fillMode = FillMode::backwards;
    const Animation& looping = samples.looping;
    const Animation& keyframes = samples.keyframes;

    struct Case {
        const char* name;
        const Animation& animation;
        AnimatedProperty property;
        double time;
        std::optional<double> value;
    };
    const Case cases[] = {
        { "before the begin", linear, AnimatedProperty::opacity, 9.9, std::nullopt },
        { "at the begin", linear, AnimatedProperty::opacity, 10, 1 },
        { "half way", linear, AnimatedProperty::opacity, 10.1, 0.5 },
        { "at the end it is over", linear, AnimatedProperty::opacity, 10.2, std::nullopt },
        { "eased half way", eased, AnimatedProperty::opacity, 10.1, 1 - 0.684643 },
        { "backwards fill shows the first frame", filled, AnimatedProperty::opacity, 9, 1 },
        { "another property", linear, AnimatedProperty::strokeEnd, 10.1, std::nullopt },
        { "first cycle", looping, AnimatedProperty::lineDashPhase, 10.3, -10 },
        { "fifth cycle", looping, AnimatedProperty::lineDashPhase, 12.55, -5 },
        { "key time", keyframes, AnimatedProperty::transformScale, 0.35, 1.2 },
        { "between key times", keyframes, AnimatedProperty::transformScale, 0.675, 0.6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> value = c.animation.valueAt(c.property, c.time);
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_NEAR(*value, *c.value, 1e-4);
        }
    }
    EXPECT_FALSE(looping.isFinished(1e6));
    EXPECT_TRUE(linear.isFinished(10.2));
    EXPECT_FALSE(linear.isFinished(10.19));
}

// A value drawn in steps needs a new frame only when its rounded value changes: the instant told
// is where it first does, or where the piece of the cycle it lies on ends.
TEST(AnimationTest, NextStepIsWhereTheRoundedValueFirstChanges)
{
    const SampleAnimations samples;
    const Animation& looping = samples.looping;
    const Animation& fading = samples.linear;
    const Animation& eased = samples.eased;
    const Animation& keyframes = samples.keyframes;
    const Animation rising = Animation::basic(AnimatedProperty::strokeEnd, -4, 0, 1, 0);
    Animation held = looping;
    held.fillMode = FillMode::backwards;

    struct Case {
        const char* name;
        const Animation& animation;
        AnimatedProperty property;
        double time;
        double step;
        std::optional<double> next;
    };
    const Case cases[] = {
        { "at the begin, half a point on", looping, AnimatedProperty::lineDashPhase, 10, 1, 10.015 },
        { "on a whole point", looping, AnimatedProperty::lineDashPhase, 10.3, 1, 10.315 },
        { "in the fifth cycle", looping, AnimatedProperty::lineDashPhase, 12.55, 1, 12.565 },
        { "in steps of two", looping, AnimatedProperty::lineDashPhase, 10, 2, 10.03 },
        { "the last step runs to the cycle's end", looping, AnimatedProperty::lineDashPhase, 10.59, 1, 10.6 },
        { "steps of a tenth", fading, AnimatedProperty::opacity, 10, 0.1, 10.01 },
        { "before the begin", fading, AnimatedProperty::opacity, 9.5, 0.1, 10 },
        // Its first frame drawn from before: nothing changes as it begins.
        { "before the begin, the first frame held", held, AnimatedProperty::lineDashPhase, 9.5, 1, 10.015 },
        { "on the edge of a step, the next instant", rising, AnimatedProperty::strokeEnd, 0.125, 1, 0.125 },
        { "towards a key time", keyframes, AnimatedProperty::transformScale, 0, 1, 0.105 },
        { "no step before the key time", keyframes, AnimatedProperty::transformScale, 0.3, 1, 0.35 },
        { "after the end", fading, AnimatedProperty::opacity, 10.2, 0.1, std::nullopt },
        { "eased", eased, AnimatedProperty::opacity, 10.1, 0.1, std::nullopt },
        { "another property", fading, AnimatedProperty::strokeEnd, 10.1, 0.1, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> next = c.animation.nextStepAt(c.property, c.time, c.step);
        ASSERT_EQ(next.has_value(), c.next.has_value());
        if (next) {
            EXPECT_NEAR(*next, *c.next, 1e-9);
        }
    }
}

TEST(LayerTest, FrameFollowsPositionAndAnchor)
{
    Layer layer;
    layer.setFrame(Rect(10, 20, 40, 30));
    EXPECT_EQ(layer.position(), (Point { 30, 35 }));
    EXPECT_EQ(layer.bounds(), Rect(0, 0, 40, 30));
    layer.setAnchorPoint(Point { 0, 0 });
    EXPECT_EQ(layer.frame(), Rect(30, 35, 40, 30));
    layer.setFrame(Rect(1, 2, 3, 4));
    EXPECT_EQ(layer.position(), (Point { 1, 2 }));
}

TEST(LayerTest, EverySetterCountsAsAWriteOfTheTree)
{
    auto root = std::make_shared<Layer>();
    auto child = std::make_shared<ShapeLayer>();
    int changes = 0;
    root->setChangeHandler([&] { ++changes; });
    root->addSublayer(child);
    EXPECT_EQ(root->writeCount(), 1);
    child->setLineWidth(2);
    child->setLineWidth(2); // the same value still counts
    EXPECT_EQ(child->writeCount(), 2);
    EXPECT_EQ(root->treeWriteCount(), 3);
    EXPECT_EQ(changes, 3);

    // Moving a layer to another parent takes it out of the first.
    auto other = std::make_shared<Layer>();
    other->addSublayer(child);
    EXPECT_TRUE(root->sublayers().empty());
    EXPECT_EQ(child->superlayer(), other.get());
}

TEST(LayerTest, PresentedValueIsTheLastApplyingAnimationOrTheModel)
{
    ShapeLayer layer;
    layer.setOpacity(0.4);
    layer.setStrokeEnd(1);
    EXPECT_EQ(layer.presentedValue(AnimatedProperty::opacity, 5), 0.4);
    layer.addAnimation(Animation::basic(AnimatedProperty::opacity, 0, 1, 1, 5), QStringLiteral("a"));
    layer.addAnimation(Animation::basic(AnimatedProperty::opacity, 1, 1, 0.5, 5), QStringLiteral("b"));
    EXPECT_EQ(layer.presentedValue(AnimatedProperty::opacity, 5.25), 1);
    EXPECT_EQ(layer.presentedValue(AnimatedProperty::opacity, 5.75), 0.75);
    EXPECT_EQ(layer.presentedValue(AnimatedProperty::strokeEnd, 5.25), 1);
    EXPECT_EQ(layer.animationKeys(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));

    layer.removeFinishedAnimations(5.5);
    EXPECT_EQ(layer.animationKeys(), QStringList { QStringLiteral("a") });
    EXPECT_TRUE(layer.treeHasRunningAnimations(5.9));
    EXPECT_FALSE(layer.treeHasRunningAnimations(6));
}

TEST(LayerTest, LeadingPartFollowsThePathLength)
{
    QPainterPath path(QPointF(0, 0));
    path.lineTo(10, 0);
    path.lineTo(10, 10);
    const QPainterPath half = leadingPart(path, 0.5);
    EXPECT_EQ(half.currentPosition(), QPointF(10, 0));
    EXPECT_EQ(leadingPart(path, 0.75).currentPosition(), QPointF(10, 5));
    EXPECT_TRUE(leadingPart(path, 0).isEmpty());
}

// Paints a content layer of 100 x 50 points at one pixel per point.
QImage paint(const Layer& content, double time)
{
    QImage image(100, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LayerPainter::paintPanelContent(painter, content, 50, time);
    return image;
}

TEST(LayerPainterTest, DrawsWithTheOriginAtTheBottomLeft)
{
    auto content = std::make_shared<Layer>();
    content->setAnchorPoint(Point { 0, 0 });
    content->setFrame(Rect(0, 0, 100, 50));
    auto square = std::make_shared<Layer>();
    square->setFrame(Rect(0, 0, 10, 10));
    square->setBackgroundColor(QColor(Qt::red));
    content->addSublayer(square);

    const QImage image = paint(*content, 0);
    EXPECT_EQ(image.pixelColor(5, 45), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);

    square->setHidden(true);
    EXPECT_EQ(paint(*content, 0).pixelColor(5, 45).alpha(), 0);
}

TEST(LayerPainterTest, DrawsTheAnimatedStateAtTheInstantAsked)
{
    auto content = std::make_shared<Layer>();
    content->setAnchorPoint(Point { 0, 0 });
    content->setFrame(Rect(0, 0, 100, 50));
    auto square = std::make_shared<Layer>();
    square->setFrame(Rect(40, 15, 20, 20));
    square->setBackgroundColor(QColor(Qt::blue));
    square->setOpacity(0);
    Animation grow = Animation::group({ AnimationTrack::basic(AnimatedProperty::opacity, 1, 1),
                                          AnimationTrack::basic(AnimatedProperty::transformScale, 0.5, 2) },
        1, 10);
    square->addAnimation(grow, QStringLiteral("grow"));
    content->addSublayer(square);

    // Before and after the animation the model opacity 0 hides the square.
    EXPECT_EQ(paint(*content, 9).pixelColor(50, 25).alpha(), 0);
    EXPECT_EQ(paint(*content, 11).pixelColor(50, 25).alpha(), 0);
    // At the start it is half size around its centre (45..55), later it has grown past 40..60.
    const QImage early = paint(*content, 10);
    EXPECT_EQ(early.pixelColor(50, 25), QColor(Qt::blue));
    EXPECT_EQ(early.pixelColor(42, 25).alpha(), 0);
    const QImage late = paint(*content, 10.9);
    EXPECT_EQ(late.pixelColor(38, 25), QColor(Qt::blue));
}

// A content layer of 100 by 50 holding a filled ring with crawling ants, set inside a sublayer
// that is itself moved, as the aim's outline sits in its panel.
struct AntsScene {
    std::shared_ptr<Layer> content = std::make_shared<Layer>();
    std::shared_ptr<Layer> holder = std::make_shared<Layer>();
    std::shared_ptr<ShapeLayer> ring = std::make_shared<ShapeLayer>();

    AntsScene()
    {
        content->setAnchorPoint(Point { 0, 0 });
        content->setFrame(Rect(0, 0, 100, 50));
        holder->setFrame(Rect(10, 5, 80, 40));
        ring->setFrame(Rect(0, 0, 80, 40));
        QPainterPath path;
        path.addRoundedRect(QRectF(2, 2, 76, 36), 5, 5);
        ring->setPath(path);
        ring->setFillColor(QColor(0, 0, 255, 60));
        ring->setStrokeColor(QColor(Qt::red));
        MarchingAnts::styleOutline(*ring);
        bool running = false;
        MarchingAnts::update(*ring, running, false, 0);
        holder->addSublayer(ring);
        content->addSublayer(holder);
    }
};

// A painter clipped to a part of the panel leaves out the layers drawn wholly elsewhere; what it
// draws inside the part must be what an unclipped painter draws there, also for a stroke whose
// joins reach past its path, a layer whose content lies outside its bounds and text cut to them,
// and nothing at all outside the part.
TEST(LayerPainterTest, AClippedPainterDrawsInsideItsClipWhatAWholePaintDraws)
{
    AntsScene scene;
    auto spiky = std::make_shared<ShapeLayer>();
    spiky->setFrame(Rect(0, 0, 10, 10));
    QPainterPath wedge;
    wedge.moveTo(60, 3);
    wedge.lineTo(95, 8);
    wedge.lineTo(60, 13);
    spiky->setPath(wedge);
    spiky->setStrokeColor(QColor(Qt::darkGreen));
    spiky->setLineWidth(4);
    scene.content->addSublayer(spiky);
    auto caption = std::make_shared<TextLayer>();
    caption->setFrame(Rect(4, 30, 60, 16));
    caption->setString(QStringLiteral("Caption text"));
    caption->setForegroundColor(QColor(Qt::black));
    caption->setBackgroundColor(QColor(255, 255, 0, 200));
    caption->setBorderColor(QColor(Qt::gray));
    caption->setBorderWidth(1);
    scene.content->addSublayer(caption);

    const QImage whole = paint(*scene.content, 0.05);
    const std::vector<QRect> clips { QRect(0, 0, 100, 3), QRect(93, 38, 7, 6), QRect(0, 0, 12, 50),
        QRect(30, 20, 40, 10), QRect(20, 6, 30, 10), QRect(62, 2, 3, 3) };
    for (const QRect& clip : clips) {
        SCOPED_TRACE(testing::Message() << clip.x() << "," << clip.y() << " " << clip.width() << "x" << clip.height());
        QImage part(whole.size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        {
            QPainter painter(&part);
            painter.setClipRect(clip);
            LayerPainter::paintPanelContent(painter, *scene.content, 50, 0.05);
        }
        // Nothing lands outside the clip: a frame that redraws a part must not draw over the rest
        // a second time.
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                ASSERT_EQ(part.pixel(x, y), clip.contains(x, y) ? whole.pixel(x, y) : 0u) << x << "," << y;
            }
        }
    }
}

// A dashed line is drawn along the path's segments, which Qt rasterizes far faster than a dashed
// path; the dashes must land where Qt's dashed stroke of the path puts them, with the pattern
// running on from one segment to the next and the phase moving it the same way. A path with a
// sharp corner or of two parts is stroked as a path, pixel for pixel.
TEST(LayerPainterTest, DashesAlongSegmentsLandWhereADashedStrokeOfThePathPutsThem)
{
    struct Case {
        const char* name;
        QPainterPath path;
        double lineWidth;
        double phase;
        bool samePixels;
        Qt::PenCapStyle cap = Qt::FlatCap;
    };
    const auto ring = [](QRectF rect, double radius) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    };
    QPainterPath twoParts = ring(QRectF(2, 2, 40, 30), 5);
    twoParts.addRoundedRect(QRectF(50, 5, 40, 30), 5, 5);
    const std::vector<Case> cases {
        { "aim ring", ring(QRectF(2.5, 3.25, 90, 40), 5), 2, 0, false },
        // Phases the crawl draws: whole steps of it.
        { "aim ring, crawled", ring(QRectF(2.5, 3.25, 90, 40), 5), 2, -8, false },
        { "rounder, wider line", ring(QRectF(3, 3, 80, 42), 14), 3, -14, false },
        { "square corners", ring(QRectF(2.5, 3.25, 90, 40), 0), 2, -4, true },
        { "two rings", twoParts, 2, -4, true },
        // Set after a first paint: a dash drawn in pieces would show a round cap at each joint.
        { "round caps", ring(QRectF(2.5, 3.25, 90, 40), 5), 2, -4, true, Qt::RoundCap },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = std::make_shared<ShapeLayer>();
        content->setAnchorPoint(Point { 0, 0 });
        content->setFrame(Rect(0, 0, 100, 50));
        content->setPath(c.path);
        content->setStrokeColor(QColor(Qt::red));
        MarchingAnts::styleOutline(*content);
        content->setLineWidth(c.lineWidth);
        content->setLineDashPhase(c.phase);
        paint(*content, 0);
        content->setLineCap(c.cap);
        const QImage drawn = paint(*content, 0);

        QImage stroked(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        stroked.fill(Qt::transparent);
        {
            QPainter painter(&stroked);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(0, 50);
            painter.scale(1, -1);
            QPen pen(QColor(Qt::red));
            pen.setWidthF(c.lineWidth);
            pen.setJoinStyle(content->lineJoin());
            pen.setCapStyle(content->lineCap());
            pen.setDashPattern({ 6 / c.lineWidth, 4 / c.lineWidth });
            pen.setDashOffset(c.phase / c.lineWidth);
            painter.strokePath(c.path, pen);
        }
        int inked = 0;
        int apart = 0;
        double ink = 0;
        double strokedInk = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const int a = qAlpha(drawn.pixel(x, y));
                const int b = qAlpha(stroked.pixel(x, y));
                if (c.samePixels) {
                    ASSERT_EQ(drawn.pixel(x, y), stroked.pixel(x, y)) << x << "," << y;
                }
                ink += a / 255.0;
                strokedInk += b / 255.0;
                inked += b >= 128;
                // A pixel shown by one and not the other where a window is cut to what it draws.
                apart += (a >= 128) != (b >= 128) && std::abs(a - b) > 64;
            }
        }
        // The two rasterize the edges of a line a little differently, and a curve is measured along
        // its own flattening: a few pixels of a corner's dashes may differ, no more.
        EXPECT_GT(inked, 200);
        EXPECT_LE(apart, inked / 40) << "of " << inked << " inked pixels";
        EXPECT_NEAR(ink, strokedInk, strokedInk / 10);
    }
}

TEST(LayerPainterTest, AnimatedRegionHoldsEveryPixelAFrameOfTheAntsChanges)
{
    AntsScene scene;
    const std::optional<QRegion> region = LayerPainter::animatedRegion(*scene.content, 50, 0.05);
    ASSERT_TRUE(region.has_value());
    int changed = 0;
    for (const double later : { 0.07, 0.1, 0.25 }) {
        const QImage before = paint(*scene.content, 0.05);
        const QImage after = paint(*scene.content, later);
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ++changed;
                    EXPECT_TRUE(region->contains(QPoint(x, y))) << x << "," << y << " at " << later;
                }
            }
        }
    }
    EXPECT_GT(changed, 0);
    // The middle of the ring and what lies outside it are left as drawn.
    EXPECT_FALSE(region->contains(QPoint(50, 25)));
    EXPECT_FALSE(region->contains(QPoint(2, 2)));
    // With the painter's offset the region moves along.
    EXPECT_EQ(LayerPainter::animatedRegion(*scene.content, 50, 0.05, QPointF(3, 4)), region->translated(3, 4));
}

// A frame of the ants repaints the band its ring's layer reports as animated: every pixel the
// crawl changes must lie in it, and little else, since each pixel of the band is cleared, filled,
// stroked, scanned for the window's shape and sent to the desktop on every frame.
TEST(LayerPainterTest, AnimatedRegionOfARingIsABandHardlyWiderThanItsLine)
{
    struct Case {
        QRectF path;
        double radius;
        double lineWidth;
    };
    const std::vector<Case> cases {
        { QRectF(2, 2, 76, 36), 5, 2 },
        { QRectF(3.5, 1.5, 90, 44), 5, 2 },
        { QRectF(2, 2, 60, 40), 12, 2 },
        { QRectF(4, 4, 88, 30), 3, 4 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.path.width() << "x" << test.path.height() << " r" << test.radius
                                        << " w" << test.lineWidth);
        auto content = std::make_shared<Layer>();
        content->setAnchorPoint(Point { 0, 0 });
        content->setFrame(Rect(0, 0, 100, 50));
        auto ring = std::make_shared<ShapeLayer>();
        ring->setFrame(Rect(0, 0, 100, 50));
        QPainterPath path;
        path.addRoundedRect(test.path, test.radius, test.radius);
        ring->setPath(path);
        ring->setFillColor(QColor(0, 0, 255, 18));
        ring->setStrokeColor(QColor(Qt::red));
        MarchingAnts::styleOutline(*ring);
        ring->setLineWidth(test.lineWidth);
        bool running = false;
        MarchingAnts::update(*ring, running, false, 0);
        content->addSublayer(ring);

        const std::optional<QRegion> region = LayerPainter::animatedRegion(*content, 50, 0.05);
        ASSERT_TRUE(region.has_value());
        const QImage before = paint(*content, 0.05);
        for (const double later : { 0.06, 0.1, 0.25, 0.4 }) {
            const QImage after = paint(*content, later);
            for (int y = 0; y < before.height(); ++y) {
                for (int x = 0; x < before.width(); ++x) {
                    if (before.pixel(x, y) != after.pixel(x, y)) {
                        ASSERT_TRUE(region->contains(QPoint(x, y))) << x << "," << y << " at " << later;
                    }
                }
            }
        }
        // Inside the ring the band reaches at most four pixels in from the line's inner edge (in
        // y-down pixels the ring sits upside down).
        const QPainterPath shown = QTransform(1, 0, 0, -1, 0, 50).map(path);
        QPainterPathStroker reach;
        reach.setWidth(test.lineWidth + 8);
        const QPainterPath near = reach.createStroke(shown);
        for (const QRect& rect : *region) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QPointF centre(x + 0.5, y + 0.5);
                    ASSERT_TRUE(!shown.contains(centre) || near.contains(centre)) << x << "," << y;
                }
            }
        }
    }
}

// A 100 x 50 picture holding `ring`, styled as the aim's outline with a faint tint; `crawling`
// sets its ants going.
std::shared_ptr<Layer> outlineScene(std::shared_ptr<ShapeLayer> ring, bool crawling)
{
    auto content = std::make_shared<Layer>();
    content->setAnchorPoint(Point { 0, 0 });
    content->setFrame(Rect(0, 0, 100, 50));
    ring->setFrame(Rect(0, 0, 100, 50));
    ring->setStrokeColor(QColor(Qt::red));
    ring->setFillColor(QColor(0, 0, 255, 18));
    MarchingAnts::styleOutline(*ring);
    if (crawling) {
        bool running = false;
        MarchingAnts::update(*ring, running, false, 0);
    }
    content->addSublayer(ring);
    return content;
}

// Where a panel may draw half opaque, which a cut window draws alone: every pixel that a paint of
// the panel leaves at least half opaque lies within it, at every step of the ants, and the middle
// of a ring that holds only its faint tint lies outside it. Faint drawings that could add up to
// more than faint leave it unknown.
TEST(LayerPainterTest, SolidRegionHoldsEveryPixelDrawnHalfOpaque)
{
    const auto ring = [](QRectF rect, std::optional<QColor> fill) {
        auto layer = std::make_shared<ShapeLayer>();
        QPainterPath path;
        path.addRoundedRect(rect, 5, 5);
        layer->setPath(path);
        auto scene = outlineScene(layer, true);
        layer->setFillColor(fill);
        return scene;
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Layer>()> scene;
        // Whether the middle of the ring (50, 25) is within; absent: the region is unknown.
        std::optional<bool> middle;
    };
    const std::vector<Case> cases {
        { "faint tint", [&] { return ring(QRectF(3, 3, 90, 40), QColor(0, 0, 255, 18)); }, false },
        { "no tint", [&] { return ring(QRectF(3.5, 2.5, 90, 40), std::nullopt); }, false },
        { "tint over the faint limit", [&] { return ring(QRectF(3, 3, 90, 40), QColor(0, 0, 255, 60)); }, true },
        { "solid fill", [&] { return ring(QRectF(3, 3, 90, 40), QColor(0, 0, 255)); }, true },
        { "a chip in the ring",
            [&] {
                auto scene = ring(QRectF(3, 3, 90, 40), QColor(0, 0, 255, 18));
                auto chip = std::make_shared<Layer>();
                chip->setFrame(Rect(40, 20, 30, 12));
                chip->setBackgroundColor(QColor(Qt::white));
                auto text = std::make_shared<TextLayer>();
                text->setFrame(Rect(2, 2, 26, 8));
                text->setString(QStringLiteral("chip"));
                text->setForegroundColor(QColor(Qt::black));
                chip->addSublayer(text);
                scene->addSublayer(chip);
                return scene;
            },
            true },
        { "a hidden solid layer",
            [&] {
                auto scene = ring(QRectF(3, 3, 90, 40), QColor(0, 0, 255, 18));
                auto hidden = std::make_shared<Layer>();
                hidden->setFrame(Rect(30, 15, 40, 20));
                hidden->setBackgroundColor(QColor(Qt::white));
                hidden->setHidden(true);
                scene->addSublayer(hidden);
                return scene;
            },
            false },
        { "faint tints that add up",
            [&] {
                auto scene = ring(QRectF(3, 3, 90, 40), QColor(0, 0, 255, 45));
                for (int i = 0; i < 2; ++i) {
                    auto tint = std::make_shared<ShapeLayer>();
                    tint->setFrame(Rect(0, 0, 100, 50));
                    QPainterPath box;
                    box.addRect(QRectF(10, 10, 80, 30));
                    tint->setPath(box);
                    tint->setFillColor(QColor(255, 0, 0, 45));
                    scene->addSublayer(tint);
                }
                return scene;
            },
            std::nullopt },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::shared_ptr<Layer> content = test.scene();
        for (const double time : { 0.0, 0.05, 0.12, 0.31 }) {
            SCOPED_TRACE(testing::Message() << "at " << time);
            const std::optional<QRegion> solid = LayerPainter::solidRegion(*content, 50, time);
            ASSERT_EQ(solid.has_value(), test.middle.has_value());
            if (!solid) {
                continue;
            }
            EXPECT_EQ(solid->contains(QPoint(50, 25)), *test.middle);
            const QImage drawn = paint(*content, time);
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    if (qAlpha(drawn.pixel(x, y)) >= OverlayWindow::opaqueAlpha) {
                        ASSERT_TRUE(solid->contains(QPoint(x, y))) << x << "," << y;
                    }
                }
            }
        }
    }
}

// A ring that goes to and fro between the frames of a few elements keeps what it worked out for
// each path (the band its crawl changes, its dashes' segments): after every change, whatever paths
// and lines came before, it must report and draw what a ring given only the settings of now does.
TEST(LayerPainterTest, ARingBackOnAnEarlierPathDrawsAndReportsWhatAFreshRingDoes)
{
    const auto rounded = [](QRectF rect) {
        QPainterPath path;
        path.addRoundedRect(rect, 5, 5);
        return path;
    };
    struct Step {
        const char* what;
        QPainterPath path;
        double lineWidth;
        Qt::PenJoinStyle join = Qt::RoundJoin;
    };
    const QPainterPath label = rounded(QRectF(2, 30, 90, 16));
    const QPainterPath view = rounded(QRectF(3.5, 2.5, 80, 40));
    const std::vector<Step> steps {
        { "the label", label, 2 },
        { "the view", view, 2 },
        { "back to the label", label, 2 },
        { "the label again, unchanged", label, 2 },
        { "the view again", view, 2 },
        { "a wider line on the view", view, 4 },
        { "back to the label with the wider line", label, 4 },
        { "a third path", rounded(QRectF(10, 10, 40, 20)), 4 },
        { "a fourth path", rounded(QRectF(20, 4, 70, 30)), 4 },
        { "a fifth path", rounded(QRectF(5, 5, 20, 20)), 4 },
        { "the label after more paths than are kept", label, 4 },
        { "a miter join on the label", label, 4, Qt::MiterJoin },
    };
    const auto scene = [](std::shared_ptr<ShapeLayer> ring) { return outlineScene(std::move(ring), true); };
    auto moving = std::make_shared<ShapeLayer>();
    const auto movingScene = scene(moving);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        moving->setPath(step.path);
        moving->setLineWidth(step.lineWidth);
        moving->setLineJoin(step.join);
        auto fresh = std::make_shared<ShapeLayer>();
        const auto freshScene = scene(fresh);
        fresh->setPath(step.path);
        fresh->setLineWidth(step.lineWidth);
        fresh->setLineJoin(step.join);
        EXPECT_EQ(LayerPainter::animatedRegion(*movingScene, 50, 0.05), LayerPainter::animatedRegion(*freshScene, 50, 0.05));
        EXPECT_EQ(paint(*movingScene, 0.13), paint(*freshScene, 0.13));
    }
}

// A ring given as a rounded rectangle fills its rows between the corners whole: it must draw what
// a ring of the same path draws, and a path set afterwards must replace the rectangle.
TEST(LayerPainterTest, ARingSetAsARoundedRectangleDrawsWhatItsPathDraws)
{
    struct Step {
        const char* what;
        QRectF rect;
        bool asRoundedRect;
    };
    const std::vector<Step> steps {
        { "a label on whole pixels", QRectF(2, 30, 90, 16), true },
        { "a view's path", QRectF(3, 2, 80, 40), false },
        { "the view as a rectangle", QRectF(3, 2, 80, 40), true },
        { "off the pixel grid", QRectF(3.5, 2.5, 80, 40), true },
        { "the label's path", QRectF(2, 30, 90, 16), false },
    };
    const auto scene = [](std::shared_ptr<ShapeLayer> ring) { return outlineScene(std::move(ring), false); };
    auto ring = std::make_shared<ShapeLayer>();
    const auto ringScene = scene(ring);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QPainterPath path;
        path.addRoundedRect(step.rect, 5, 5);
        if (step.asRoundedRect) {
            ring->setRoundedRectPath(step.rect, 5);
        } else {
            ring->setPath(path);
        }
        EXPECT_EQ(ring->path(), path);
        auto byPath = std::make_shared<ShapeLayer>();
        const auto byPathScene = scene(byPath);
        byPath->setPath(path);
        EXPECT_EQ(paint(*ringScene, 0), paint(*byPathScene, 0));
    }
}

// A panel keeps the frames of the ants by their drawn key and shows a kept frame again for the same
// key: instants with the same key must draw the same pixels, and the crawl of a 10-point pattern
// goes round ten drawings. A fade changes the drawing at any instant and has no key.
TEST(LayerPainterTest, TheDrawnKeyOfTheAntsComesRoundWithTheirDrawings)
{
    AntsScene scene;
    std::map<std::vector<qint64>, QImage> drawings;
    for (double time = 0.05; time < 1.4; time += 0.007) {
        const std::optional<std::vector<qint64>> key = LayerPainter::drawnKey(*scene.content, time);
        ASSERT_TRUE(key.has_value()) << time;
        const QImage drawn = paint(*scene.content, time);
        const auto [kept, added] = drawings.emplace(*key, drawn);
        if (!added) {
            ASSERT_EQ(kept->second, drawn) << "at " << time;
        }
    }
    // A 10-point pattern, crawled a step at a time.
    EXPECT_EQ(drawings.size(), std::size_t(10 / ShapeLayer::dashPhaseStep));

    scene.holder->addAnimation(Animation::basic(AnimatedProperty::opacity, 0, 1, 1, 0), QStringLiteral("fade"));
    EXPECT_FALSE(LayerPainter::drawnKey(*scene.content, 0.05).has_value());
}

// The dash phase is drawn in steps and comes round after the pattern's period, an odd pattern's
// doubled, where that period is a whole number of steps; elsewhere each drawn phase stands apart.
TEST(LayerTest, ADashPhaseAPeriodOnIsDrawnAlike)
{
    const double step = ShapeLayer::dashPhaseStep;
    const struct {
        std::vector<double> pattern;
        double period;
    } cases[] = { { { 6, 4 }, 10 }, { { 3 }, 6 }, { { 2.5, 1.5 }, 4 }, { { 2.5, 2.5 }, 0 }, { { 2.3, 2.4 }, 0 } };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.pattern.size() << " lengths, the first " << test.pattern.front());
        ShapeLayer ring;
        ring.setLineDashPattern(test.pattern);
        const auto stateAt = [&ring](double phase) {
            ring.setLineDashPhase(phase);
            return ring.drawnState(AnimatedProperty::lineDashPhase, 0);
        };
        ASSERT_TRUE(stateAt(-4).has_value());
        EXPECT_NE(stateAt(-4), stateAt(-4 - step));
        // Within a step of the crawl, the same dashes.
        EXPECT_EQ(stateAt(-4), stateAt(-4 + 0.4 * step));
        if (test.period > 0) {
            EXPECT_EQ(stateAt(-4), stateAt(-4 - test.period));
            EXPECT_EQ(stateAt(-4), stateAt(-4 + 2 * test.period));
        } else {
            EXPECT_NE(stateAt(-4), stateAt(-4 - 47 * step));
        }
    }
}

TEST(LayerPainterTest, AnimatedRegionIsEverywhereOrNowhereWhenTheAntsAreNotAlone)
{
    struct Case {
        const char* name;
        std::function<void(AntsScene&)> change;
        bool anywhere;
    };
    const std::vector<Case> cases {
        { "a fade", [](AntsScene& scene) {
             scene.holder->addAnimation(Animation::basic(AnimatedProperty::opacity, 0, 1, 1, 0), QStringLiteral("fade"));
         }, true },
        { "a growing layer", [](AntsScene& scene) {
             scene.content->addAnimation(
                 Animation::basic(AnimatedProperty::transformScale, 0.5, 1, 1, 0), QStringLiteral("grow"));
         }, true },
        { "the ring hidden", [](AntsScene& scene) { scene.holder->setHidden(true); }, false },
        { "the ring see-through", [](AntsScene& scene) { scene.ring->setOpacity(0); }, false },
        { "the ants stopped", [](AntsScene& scene) {
             bool running = true;
             MarchingAnts::stop(*scene.ring, running);
         }, false },
    };
    for (const Case& test : cases) {
        AntsScene scene;
        test.change(scene);
        const std::optional<QRegion> region = LayerPainter::animatedRegion(*scene.content, 50, 0.05);
        EXPECT_EQ(!region.has_value(), test.anywhere) << test.name;
        if (region && !test.anywhere) {
            EXPECT_TRUE(region->isEmpty()) << test.name;
        }
    }
}

} // namespace
} // namespace plim
