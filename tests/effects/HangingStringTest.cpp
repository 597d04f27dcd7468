/*
 * Checks the string hung between two points: the curve's geometry, the panel around it, how it
 * draws itself in, and its replacement and removal. A call to show() yields a panel and a shape
 * layer, whose path is one cubic curve in panel coordinates. Tests read that path's elements or
 * the layer's presented values at simulated instants.
 */
#include "EffectsTestEnvironment.h"

#include "effects/HangingString.h"
#include "effects/OverlayPanel.h"
#include "effects/ShapeLayer.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace plim {
namespace {

class HangingStringTest : public ::testing::Test {
protected:
    test::EffectsTestEnvironment env;
    HangingString string { env.environment };
};

// A cubic curve appears as four elements: the start, two control points and the end.
std::vector<QPointF> points(const QPainterPath& path)
{
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        out.push_back(path.elementAt(i));
    }
    return out;
}

TEST_F(HangingStringTest, EqualEndsHangInTheMiddleOfAnEightyPointPanel)
{
    // With no distance between the ends the panel is just the 40-point margin on all sides. Inside
    // it both ends lie at (40, 40), and the minimum sag of 18 puts the first control point at (40
    // - 4, 40 - 18) = (36, 22).
    string.show(Point { 500, 500 }, Point { 500, 500 });
    ASSERT_NE(string.panel(), nullptr);
    EXPECT_EQ(string.panel()->frame(), Rect(460, 460, 80, 80));
    ASSERT_NE(string.stringLayer(), nullptr);
    EXPECT_EQ(points(string.stringLayer()->path()),
        (std::vector<QPointF> { { 40, 40 }, { 36, 22 }, { 80, 80 }, { 40, 40 } }));
}

TEST_F(HangingStringTest, SagGrowsWithTheDistanceUpToSixty)
{
    struct Case {
        Point a;
        Point b;
        double sag;
    };
    // The sag is a quarter of the distance, held between 18 and 60: 160 / 4 = 40 stands, while 400
    // / 4 = 100 is cut to 60.
    const Case cases[] = {
        { { 0, 0 }, { 40, 0 }, 18 }, // 10 is under the minimum
        { { 0, 0 }, { 0, 160 }, 40 },
        { { 0, 0 }, { 400, 0 }, 60 },
    };
    for (const Case& c : cases) {
        const QPainterPath path = HangingString::stringPath(c.a, c.b);
        ASSERT_EQ(path.elementCount(), 4);
        EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(c.a.x - 4, (c.a.y + c.b.y) / 2 - c.sag));
        EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(c.b.x + 40, c.b.y + 40));
    }
}

TEST_F(HangingStringTest, DrawsItselfFromTheFirstPointUnlessMotionIsReduced)
{
    string.show(Point { 100, 500 }, Point { 300, 420 });
    // The ends span 200 by 80, and 40 points on each side make 280 by 160, starting at (100 - 40,
    // 420 - 40).
    EXPECT_EQ(string.panel()->frame(), Rect(60, 380, 280, 160));
    // Used only up to the next show(), which replaces the layer; later checks fetch it again.
    const ShapeLayer& layer = *string.stringLayer();
    EXPECT_EQ(layer.frame(), Rect(0, 0, 280, 160));
    EXPECT_EQ(layer.lineWidth(), 1.2);
    EXPECT_EQ(layer.lineCap(), Qt::RoundCap);
    EXPECT_EQ(layer.fillColor(), std::nullopt);
    EXPECT_EQ(layer.strokeColor(), QColor::fromRgbF(0, 0, 0, 0.5f));
    const double start = env.now();
    EXPECT_EQ(layer.presentedValue(AnimatedProperty::strokeEnd, start), 0);
    // More than half is drawn at half of the 0.3 s, so the drawing starts fast and slows down.
    EXPECT_GT(layer.presentedValue(AnimatedProperty::strokeEnd, start + 0.15), 0.5);
    EXPECT_EQ(layer.presentedValue(AnimatedProperty::strokeEnd, start + 0.3), 1);

    env.preferences.setReduceMotion(true);
    string.show(Point { 100, 500 }, Point { 300, 420 });
    EXPECT_TRUE(string.stringLayer()->animationKeys().isEmpty());
    EXPECT_EQ(string.stringLayer()->presentedValue(AnimatedProperty::strokeEnd, env.now()), 1);
}

TEST_F(HangingStringTest, EachShowReplacesTheStringUntilHidden)
{
    string.show(Point { 100, 100 }, Point { 200, 200 });
    // A QPointer turns null when its widget is destroyed, so it can tell that the old window is
    // really gone.
    const QPointer<const QWidget> first = &string.panel()->window();
    string.setColor(EffectColor::fixed(QColor(Qt::red)));
    string.show(Point { 300, 300 }, Point { 400, 400 });
    // The first string's panel is gone with its window.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(env.overlayHost.registered().size(), 1u);
    // The opaque red comes out at half alpha: the string applies its own opacity to the colour
    // set.
    EXPECT_EQ(string.stringLayer()->strokeColor(), QColor::fromRgbF(1, 0, 0, 0.5f));
    EXPECT_TRUE(string.panel()->isVisible());

    string.hide();
    EXPECT_EQ(string.panel(), nullptr);
    EXPECT_TRUE(env.overlayHost.registered().empty());
}

} // namespace
} // namespace plim
