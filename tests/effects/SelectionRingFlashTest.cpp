/*
 * Runs a flash on simulated time: flash() puts up a panel, env.advance() moves the clock, and the
 * tests read the panel's presented alpha and the host's registered panels. A flash rests for its
 * hold time, then fades for 0.12 s, after which panel() is null.
 */
#include "EffectsTestEnvironment.h"

#include "effects/OverlayPanel.h"
#include "effects/SelectionRingFlash.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

class SelectionRingFlashTest : public ::testing::Test {
protected:
    test::EffectsTestEnvironment env;
    SelectionRingFlash flash { env.environment };
};

TEST_F(SelectionRingFlashTest, RingsTheRectangleHoldsAndFadesOut)
{
    flash.flash(effectAccentColor(), Rect(100, 100, 200, 50), 0.45);
    const OverlayPanel* panel = flash.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frame(), Rect(100, 100, 200, 50));
    const Layer& content = panel->contentLayer();
    EXPECT_EQ(content.borderColor(), QColor(72, 99, 235));
    EXPECT_EQ(content.borderWidth(), 2);
    EXPECT_EQ(content.cornerRadius(), 4);
    QColor tint(72, 99, 235);
    tint.setAlphaF(0.08f);
    EXPECT_EQ(content.backgroundColor(), tint);

    // With a hold of 0.45 s, this stops 0.01 s short of the fade. The later steps reach 0.51 s,
    // mid-fade, and 0.58 s, past its end at 0.57 s.
    env.advance(0.44);
    EXPECT_EQ(panel->presentedAlpha(), 1);
    env.advance(0.07); // 0.06 into the 0.12 s fade
    EXPECT_NEAR(panel->presentedAlpha(), 0.5, 0.01);
    EXPECT_TRUE(panel->isVisible());
    env.advance(0.07);
    EXPECT_EQ(flash.panel(), nullptr);
    EXPECT_TRUE(env.overlayHost.registered().empty());
}

TEST_F(SelectionRingFlashTest, NoHoldStartsFadingAtOnce)
{
    flash.flash(effectAccentColor(), Rect(100, 100, 20, 20), 0);
    env.advance(0);
    ASSERT_NE(flash.panel(), nullptr);
    // alpha() already holds the fade's target, while presentedAlpha() is what shows at this
    // moment.
    EXPECT_EQ(flash.panel()->alpha(), 0);
    EXPECT_EQ(flash.panel()->presentedAlpha(), 1);
    env.advance(0.13);
    EXPECT_EQ(flash.panel(), nullptr);
}

TEST_F(SelectionRingFlashTest, ASecondFlashTakesOverAndSurvivesTheFirstFade)
{
    env.preferences.setAppearance(EffectAppearance::dark);
    flash.flash(effectAccentColor(), Rect(100, 100, 20, 20), 0.45);
    const OverlayPanel* first = flash.panel();
    // The second flash starts at 0.1 s, so it fades from 0.55 to 0.67 s. At 0.6 s the first is
    // gone and the second still shows; at 0.7 s both are over.
    env.advance(0.1);
    flash.flash(effectAccentColor(), Rect(300, 300, 20, 20), 0.45);
    const OverlayPanel* second = flash.panel();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->contentLayer().borderColor(), QColor(143, 162, 255));
    // The first is off the screen at once but stays known until its own fade is over.
    EXPECT_EQ(env.overlayHost.registered().size(), 2u);

    env.advance(0.5); // the first fade has finished
    EXPECT_EQ(flash.panel(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(env.overlayHost.registered().size(), 1u);
    env.advance(0.1);
    EXPECT_EQ(flash.panel(), nullptr);
}

} // namespace
} // namespace plim
