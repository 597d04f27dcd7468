/*
 * Checks a cursor halo on simulated time: a ripple puts short-lived shape layers on a panel, and
 * their end hides it again. A test calls ripple(), inspects the layers and the values they would
 * present at chosen instants, then moves the clock with env.advance() to let queued ends run.
 * Since time stands still between those calls, instants just before and after an end can be told
 * apart. The remaining tests cover overlapping ripples, reduced motion, the enabled switch and
 * destruction with an end still queued.
 */
#include "EffectsTestEnvironment.h"

#include "effects/CursorHalo.h"
#include "effects/OverlayPanel.h"
#include "effects/ShapeLayer.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

class CursorHaloTest : public ::testing::Test {
protected:
    // The halo is built from env.environment, so env has to come first; it is then also destroyed
    // last.
    test::EffectsTestEnvironment env;
    CursorHalo halo { env.environment };

    // Needs a panel, which exists only after a first ripple made while enabled.
    const std::vector<std::shared_ptr<Layer>>& layers() const
    {
        return halo.panel()->contentLayer().sublayers();
    }
    // A missing index or a layer of another type throws, which fails the test instead of reading a
    // wrong object.
    const ShapeLayer& shape(std::size_t index) const
    {
        return dynamic_cast<const ShapeLayer&>(*layers().at(index));
    }
};

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

TEST_F(CursorHaloTest, RippleIsTwoGrowingRingsAndAPressDotCentredOnThePoint)
{
    halo.ripple(Point { 500, 400 });
    ASSERT_NE(halo.panel(), nullptr);
    EXPECT_TRUE(halo.panel()->isVisible());
    const double side = CursorHalo::panelSide;
    // At scale 1.6 the second ring's 52-point path spans 83.2 points, which leaves 5.2 on either
    // side within the panel.
    EXPECT_NEAR(side, 93.6, 1e-9);
    EXPECT_EQ(halo.panel()->frame(), Rect(500 - side / 2, 400 - side / 2, side, side));
    ASSERT_EQ(layers().size(), 3u);

    const QColor accent(72, 99, 235);
    const double start = env.now();
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ShapeLayer& ring = shape(i);
        EXPECT_EQ(ring.bounds(), Rect(0, 0, 52, 52));
        EXPECT_EQ(ring.position(), (Point { side / 2, side / 2 }));
        EXPECT_EQ(ring.path().boundingRect(), QRectF(0, 0, 52, 52));
        EXPECT_EQ(ring.strokeColor(), withAlpha(accent, 0.9));
        // The model opacity is 0, so a ring shows only while its animation supplies a value and
        // vanishes without a further write.
        EXPECT_EQ(ring.opacity(), 0);
        const Animation* ripple = ring.animation(QStringLiteral("ripple"));
        ASSERT_NE(ripple, nullptr);
        EXPECT_EQ(ripple->duration, 0.18);
        EXPECT_EQ(ripple->timing, TimingFunction::easeOut);
        EXPECT_EQ(ripple->fillMode, FillMode::backwards);
    }
    EXPECT_EQ(shape(0).lineWidth(), 2.5);
    EXPECT_EQ(shape(0).fillColor(), withAlpha(accent, 0.1));
    EXPECT_EQ(shape(1).lineWidth(), 1.5);
    EXPECT_EQ(shape(1).fillColor(), std::nullopt);
    EXPECT_EQ(shape(1).animation(QStringLiteral("ripple"))->beginTime, start + 0.07);

    // The second ring waits at its first frame, then grows further than the first.
    EXPECT_NEAR(shape(1).presentedValue(AnimatedProperty::transformScale, start + 0.03), 0.3, 1e-9);
    EXPECT_EQ(shape(1).presentedValue(AnimatedProperty::opacity, start + 0.03), 1);
    // Sampled just short of the ends at 0.18 and 0.07 + 0.18 = 0.25: at the end itself an
    // animation no longer applies and the model scale would be read.
    EXPECT_NEAR(shape(0).presentedValue(AnimatedProperty::transformScale, start + 0.1799999), 1.25, 1e-3);
    EXPECT_NEAR(shape(1).presentedValue(AnimatedProperty::transformScale, start + 0.2499999), 1.6, 1e-3);

    const ShapeLayer& dot = shape(2);
    EXPECT_EQ(dot.bounds(), Rect(0, 0, 10, 10));
    EXPECT_EQ(dot.fillColor(), accent);
    const Animation* press = dot.animation(QStringLiteral("press"));
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->timing, TimingFunction::linear);
    // Linear timing puts the key time 0.35 at exactly 0.063 s, where the dot peaks.
    EXPECT_NEAR(dot.presentedValue(AnimatedProperty::transformScale, start + 0.18 * 0.35), 1.2, 1e-9);

    // All of it is gone a quarter of a second later.
    env.advance(0.24);
    // At 0.24 s the second ring still has 0.01 s to run; the next step passes its end at 0.25.
    EXPECT_TRUE(halo.panel()->isVisible());
    env.advance(0.02);
    EXPECT_FALSE(halo.panel()->isVisible());
    EXPECT_TRUE(layers().empty());
}

TEST_F(CursorHaloTest, ANewRippleCutsTheOldOneOffAndOnlyItsEndHidesThePanel)
{
    halo.ripple(Point { 500, 400 });
    // A shared pointer of its own keeps the old ring alive after removal, so its superlayer can
    // still be asked for.
    const auto firstRing = layers().front();
    env.advance(0.1);
    halo.ripple(Point { 600, 400 });
    EXPECT_EQ(halo.generation(), 2);
    EXPECT_EQ(layers().size(), 3u);
    EXPECT_NE(layers().front(), firstRing);
    EXPECT_EQ(firstRing->superlayer(), nullptr);

    // The clock is now at 0.26: the first ripple would have ended at 0.25, while the second, begun
    // at 0.1, runs until 0.35.
    env.advance(0.16); // past the first ripple's end
    EXPECT_TRUE(halo.panel()->isVisible());
    EXPECT_EQ(layers().size(), 3u);
    env.advance(0.1);
    EXPECT_FALSE(halo.panel()->isVisible());
}

TEST_F(CursorHaloTest, UnderReduceMotionOneRingOnlyFades)
{
    env.preferences.setReduceMotion(true);
    halo.ripple(Point { 500, 400 });
    ASSERT_EQ(layers().size(), 1u);
    EXPECT_EQ(shape(0).lineWidth(), 2.0);
    const Animation* ripple = shape(0).animation(QStringLiteral("ripple"));
    ASSERT_NE(ripple, nullptr);
    // The track for scale must be absent altogether, not merely constant.
    EXPECT_FALSE(ripple->drives(AnimatedProperty::transformScale));
    EXPECT_TRUE(ripple->drives(AnimatedProperty::opacity));
    env.advance(0.17);
    EXPECT_TRUE(halo.panel()->isVisible());
    env.advance(0.02);
    EXPECT_FALSE(halo.panel()->isVisible());

    // Nothing is cached: the next ripple grows again.
    env.preferences.setReduceMotion(false);
    halo.ripple(Point { 500, 400 });
    EXPECT_EQ(layers().size(), 3u);
}

TEST_F(CursorHaloTest, DisabledHaloChangesNothing)
{
    // Disabled before any ripple, the halo does not even create its panel.
    halo.setEnabled(false);
    halo.ripple(Point { 500, 400 });
    EXPECT_EQ(halo.panel(), nullptr);

    halo.setEnabled(true);
    halo.ripple(Point { 500, 400 });
    env.advance(1);
    halo.setEnabled(false);
    // A different point is used so that a panel moved by mistake would show: the origin has to
    // stay at (453.2, 353.2).
    halo.ripple(Point { 100, 100 });
    EXPECT_EQ(halo.panel()->frame().origin,
        (Point { 500 - CursorHalo::panelSide / 2, 400 - CursorHalo::panelSide / 2 }));
    EXPECT_EQ(halo.generation(), 1);
    EXPECT_FALSE(halo.panel()->isVisible());
}

TEST_F(CursorHaloTest, APendingEndDoesNothingOnceTheHaloIsGone)
{
    auto owned = std::make_unique<CursorHalo>(env.environment);
    owned->ripple(Point { 500, 400 });
    owned.reset();
    // Runs the time at which the end was due, now that its halo is destroyed.
    env.advance(1);
    EXPECT_TRUE(env.overlayHost.registered().empty());
}

} // namespace
} // namespace plim
