// The default simulated screen is 1440 x 900 points with a visible frame of 1440 x 875 from the
// bottom. With the fixed-width measurer the caption "Button" makes a 58 x 22 chip.
#include "EffectsTestEnvironment.h"

#include "effects/AimHighlight.h"
#include "effects/OverlayPanel.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

// Six characters of 7 points plus 8 of padding at both ends give 42 + 16 = 58; a 14 point line
// with 4 above and below gives 22.
const AimCaption button { QStringLiteral("Button") };

class AimHighlightTest : public ::testing::Test {
protected:
    // The highlight is built from this environment, so the environment must come first and be
    // destroyed last.
    test::EffectsTestEnvironment env;
    AimHighlight highlight { env.environment };

    // Needs a panel, so call it after the first show; before that panel() is null.
    int treeWrites() const { return highlight.panel()->contentLayer().treeWriteCount(); }
};

TEST_F(AimHighlightTest, NoPanelUntilFirstShown)
{
    EXPECT_EQ(highlight.panel(), nullptr);
    EXPECT_FALSE(highlight.isVisible());
    EXPECT_EQ(highlight.color(), effectAccentColor());
    // The highlight already observes the overlay host here, before it has a panel.
    EXPECT_EQ(env.overlayHost.observerCount(), 1u);
}

// The ring's frame is the target grown by 4 points on every side, and the chip keeps 6 points from
// it. Below is tried first, then above, then the inside of the ring. The panel is sized to hold
// both ring and chip.
TEST_F(AimHighlightTest, ChipGoesBelowAboveOrInsideTheRing)
{
    struct Case {
        const char* name;
        // Target and canvas are in screen coordinates with y going up; the ring path and chip
        // frame are relative to the panel's origin.
        Rect target;
        Rect canvas;
        Rect ringPath;
        Rect chipFrame;
    };
    // In the first case the ring's frame is (96, 296, 208, 58), and the chip below starts at 296 -
    // 6 - 22 = 268, so the panel is 22 + 6 + 58 = 86 tall. The path lies 1 point inside the ring's
    // frame, hence 28 + 1 = 29. In the second, below would start at 6 - 28 = -22, off the screen.
    // In the third, above would end at 864 + 28 = 892, past the visible 875, so the chip sits 8
    // points inside the top left corner: 858 - 22 - 8 = 828.
    const Case cases[] = {
        { "below", Rect(100, 300, 200, 50), Rect(96, 268, 208, 86), Rect(1, 29, 206, 56),
            Rect(0, 0, 58, 22) },
        { "above, near the bottom", Rect(100, 10, 200, 50), Rect(96, 6, 208, 86), Rect(1, 1, 206, 56),
            Rect(0, 64, 58, 22) },
        { "inside, nearly as tall as the screen", Rect(100, 10, 200, 850), Rect(96, 6, 208, 858),
            Rect(1, 1, 206, 856), Rect(8, 828, 58, 22) },
        { "a chip wider than the ring widens the panel", Rect(100, 300, 20, 20), Rect(96, 268, 58, 56),
            Rect(1, 29, 26, 26), Rect(0, 0, 58, 22) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One highlight serves all cases, so each placement also has to replace the one drawn
        // before it.
        highlight.show(button, {}, c.target);
        EXPECT_EQ(highlight.panel()->frame(), c.canvas);
        EXPECT_EQ(highlight.drawnRing()->rect, c.ringPath);
        EXPECT_EQ(highlight.outline().path().boundingRect(), c.ringPath.toQRectF());
        EXPECT_EQ(highlight.outline().frame(), Rect(Point { 0, 0 }, c.canvas.size));
        EXPECT_EQ(highlight.chip().layer()->frame(), c.chipFrame);
    }
    EXPECT_TRUE(highlight.isVisible());
    EXPECT_EQ(highlight.panel()->alpha(), 1);
}

TEST_F(AimHighlightTest, OffEveryScreenTheRingStandsInForTheScreen)
{
    highlight.show(button, {}, Rect(5000, 5000, 100, 40));
    // No room below or above within the ring itself: the chip goes inside, laid out at scale 2.
    EXPECT_EQ(highlight.chip().layer()->frame(), Rect(8, 48 - 22 - 8, 58, 22));
    EXPECT_EQ(highlight.chip().drawn()->scale, 2);
    // The ring that stands in for the screen is 108 wide, yet the limit does not go below 120.
    EXPECT_EQ(highlight.chip().drawn()->maxWidth, 120);
}

TEST_F(AimHighlightTest, ChipWidthLimitFollowsTheVisibleWidth)
{
    highlight.show(button, {}, Rect(100, 300, 20, 20));
    // The upper end of the limit: a 1440 point screen would leave room for far more than 560.
    EXPECT_EQ(highlight.chip().drawn()->maxWidth, 560);
    // A visible width of 100 is below the lower end of the limit, so 120 is expected although it
    // is wider than the screen.
    env.platform.screens().setScreens({ Screen { Rect(0, 0, 100, 900), Rect(0, 0, 100, 875), 1, 7 } });
    highlight.show(button, {}, Rect(10, 300, 20, 20));
    EXPECT_EQ(highlight.chip().drawn()->maxWidth, 120);
    EXPECT_EQ(highlight.chip().drawn()->scale, 1);
}

TEST_F(AimHighlightTest, MemberBoxesAreClippedToTheRing)
{
    const std::vector<Rect> members {
        Rect(150, 310, 40, 20), // inside
        Rect(1000, 1000, 10, 10), // outside
        Rect(296, 310, 10, 10), // 8 points inside the ring's right edge
        Rect(302.5, 310, 10, 10), // 1.5 points inside: too thin
    };
    highlight.show(button, members, Rect(100, 300, 200, 50));
    // The panel's origin is (96, 268), so the first box moves to (150 - 96, 310 - 268) = (54, 42).
    // The third is cut at the ring's right edge, 304, which leaves 8 of its 10 points.
    EXPECT_EQ(
        highlight.drawnMembers()->rects, (std::vector<Rect> { Rect(54, 42, 40, 20), Rect(200, 42, 8, 10) }));
    // The one path holds both boxes: x runs from 54 to 208 and y from 42 to 62.
    EXPECT_EQ(highlight.members().path().boundingRect(), QRectF(54, 42, 154, 20));
}

TEST_F(AimHighlightTest, SameInputTwiceWritesNothing)
{
    const std::vector<Rect> members { Rect(150, 310, 40, 20) };
    highlight.show(button, members, Rect(100, 300, 200, 50));
    const int writes = treeWrites();
    // The panel's frame is counted apart from the layers, because moving the panel is not a layer
    // write.
    const int frames = highlight.panel()->frameWriteCount();
    highlight.show(button, members, Rect(100, 300, 200, 50));
    EXPECT_EQ(treeWrites(), writes);
    EXPECT_EQ(highlight.panel()->frameWriteCount(), frames);

    // A moved target redraws the ring and moves the panel.
    highlight.show(button, members, Rect(110, 300, 200, 50));
    EXPECT_GT(treeWrites(), writes);
    // The new target's left edge less the 4 points of growth: 110 - 4 = 106.
    EXPECT_EQ(highlight.panel()->frame().minX(), 106);
}

TEST_F(AimHighlightTest, HideKeepsWhatWasDrawn)
{
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    ASSERT_TRUE(highlight.areAntsRunning());
    highlight.hide();
    EXPECT_FALSE(highlight.isVisible());
    EXPECT_FALSE(highlight.areAntsRunning());
    EXPECT_TRUE(highlight.outline().animationKeys().isEmpty());

    // Read after hide, so that removing the animation is not counted against the next show.
    const int ringWrites = highlight.outline().writeCount();
    const int chipWrites = highlight.chip().layer()->treeWriteCount();
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    EXPECT_TRUE(highlight.isVisible());
    // Only the crawl starts again.
    EXPECT_EQ(highlight.outline().writeCount(), ringWrites + 1);
    EXPECT_EQ(highlight.chip().layer()->treeWriteCount(), chipWrites);
}

// The chip's top left corner goes 14 points right of the point and 14 below it. Where that leaves
// the visible frame, the chip goes above the point or is pushed back inside.
TEST_F(AimHighlightTest, CaptionAloneSitsBelowRightOfThePointInsideTheVisibleFrame)
{
    struct Case {
        const char* name;
        Point point;
        Rect frame;
    };
    // First case: x is 700 + 14 and y is 400 - 14 - 22 = 364. Second: 10 - 36 is below zero, so
    // the chip starts 14 above the point, at 24. Third: 1430 + 14 + 58 passes 1440, so x becomes
    // 1440 - 58 = 1382. Last: both coordinates are clamped, to 0 and 875 - 22 = 853.
    const Case cases[] = {
        { "below and to the right", Point { 700, 400 }, Rect(714, 364, 58, 22) },
        { "above the point near the bottom", Point { 700, 10 }, Rect(714, 24, 58, 22) },
        { "pushed left near the right edge", Point { 1430, 400 }, Rect(1382, 364, 58, 22) },
        { "off screen: the first screen's visible frame", Point { -500, 2000 }, Rect(0, 853, 58, 22) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        highlight.showCaption(button, c.point);
        EXPECT_EQ(highlight.panel()->frame(), c.frame);
        // Without a ring the panel is exactly the chip, which therefore sits at the origin.
        EXPECT_EQ(highlight.chip().layer()->frame(), Rect(0, 0, 58, 22));
    }
    EXPECT_TRUE(highlight.isOutlineHidden());
    EXPECT_TRUE(highlight.outline().isHidden());
    EXPECT_TRUE(highlight.members().isHidden());
    EXPECT_FALSE(highlight.areAntsRunning());
}

TEST_F(AimHighlightTest, CaptionThenShowBringsTheOldRingBackWithoutRebuildingIt)
{
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    const auto ring = highlight.drawnRing();
    highlight.showCaption(button, Point { 700, 400 });
    EXPECT_TRUE(highlight.outline().animationKeys().isEmpty());
    // Taken after the caption has hidden the outline and stopped the crawl, so the writes counted
    // below belong to the second show alone.
    const int outlineWrites = highlight.outline().writeCount();

    highlight.show(button, {}, Rect(100, 300, 200, 50));
    EXPECT_FALSE(highlight.isOutlineHidden());
    EXPECT_FALSE(highlight.outline().isHidden());
    EXPECT_EQ(highlight.drawnRing(), ring);
    // Shown again and the crawl restarted: two writes, neither frame nor path.
    EXPECT_EQ(highlight.outline().writeCount(), outlineWrites + 2);
    EXPECT_TRUE(highlight.areAntsRunning());
}

TEST_F(AimHighlightTest, AntsCrawlUnlessMotionIsReduced)
{
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    const Animation* ants = highlight.outline().animation(QStringLiteral("ants"));
    ASSERT_NE(ants, nullptr);
    EXPECT_EQ(ants->repeat, Repeat::indefinitely);
    // No simulated time passes between show and this line, so this is also the moment the crawl
    // began.
    const double start = env.now();
    EXPECT_EQ(highlight.outline().presentedValue(AnimatedProperty::lineDashPhase, start), 0);
    // In 0.3 seconds the phase moves by 10, one whole period of the 6 + 4 dash pattern.
    EXPECT_NEAR(highlight.outline().presentedValue(AnimatedProperty::lineDashPhase, start + 0.3), -10, 1e-9);
    // After a minute the crawl is still running: 60 seconds is a whole number of cycles, and 0.45
    // seconds into the next one the phase is -10 * 0.45 / 0.3 = -15.
    EXPECT_NEAR(
        highlight.outline().presentedValue(AnimatedProperty::lineDashPhase, start + 60.45), -15, 1e-6);

    // Turned on while crawling: the next show stops it; the ring stays dashed.
    env.preferences.setReduceMotion(true);
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    EXPECT_FALSE(highlight.areAntsRunning());
    EXPECT_TRUE(highlight.outline().animationKeys().isEmpty());
    EXPECT_EQ(highlight.outline().lineDashPattern(), (std::vector<double> { 6, 4 }));
    // With no animation left, the presented phase is the layer's own value, whatever the time
    // asked for.
    EXPECT_EQ(highlight.outline().presentedValue(AnimatedProperty::lineDashPhase, env.now() + 0.3), 0);
}

TEST_F(AimHighlightTest, PaletteFollowsTheLookAndTheColour)
{
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    EXPECT_EQ(highlight.outline().strokeColor(), QColor(72, 99, 235));
    QColor tint(72, 99, 235);
    // QColor stores alpha in finer steps than 1/255 and compares it exactly, so the expected tint
    // is made with setAlphaF and not from an 8-bit alpha.
    tint.setAlphaF(0.07f);
    EXPECT_EQ(highlight.outline().fillColor(), tint);

    env.preferences.setAppearance(EffectAppearance::dark);
    // Target and caption are unchanged; the new look alone must be enough for show to recolour the
    // layers.
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    EXPECT_EQ(highlight.outline().strokeColor(), QColor(143, 162, 255));
    QColor memberStroke(143, 162, 255);
    memberStroke.setAlphaF(0.85f);
    EXPECT_EQ(highlight.members().strokeColor(), memberStroke);

    // A fixed colour wins over the look, which is still dark here.
    highlight.setColor(EffectColor::fixed(QColor(Qt::red)));
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    EXPECT_EQ(highlight.outline().strokeColor(), QColor(Qt::red));
    EXPECT_EQ(highlight.palette()->accent, QColor(Qt::red));
}

TEST_F(AimHighlightTest, ScreenChangeMakesTheNextShowLookAgain)
{
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    env.overlayHost.changeScreens({ Screen { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 1, 1 } });
    // Lets work queued by the screen change finish before the records are checked.
    env.platform.scheduler().runUntilIdle();
    EXPECT_FALSE(highlight.chip().drawn());
    EXPECT_FALSE(highlight.drawnCaptionFrame());

    // The same input as before, which would write nothing if the records had survived; the chip
    // would then keep its old scale.
    highlight.show(button, {}, Rect(100, 300, 200, 50));
    EXPECT_EQ(highlight.chip().drawn()->scale, 1);
    EXPECT_EQ(highlight.chip().titleText().contentsScale(), 1);
}

} // namespace
} // namespace plim
