/*
 * Tests two small helpers of the effects: the reduced-motion flag with its limit on animation
 * lengths, and colours that resolve by light or dark look.
 */
#include "EffectsTestEnvironment.h"

#include "effects/EffectColor.h"
#include "effects/MotionPreferences.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plim {
namespace {

TEST(MotionPreferencesTest, ReadsTheFlagAfreshAndClampsDurations)
{
    test::SimEffectPreferences preferences;
    EXPECT_FALSE(MotionPreferences::reduceMotion(preferences));
    // Changed after a first read on the same object, so an answer cached by that read would fail
    // the next check.
    preferences.setReduceMotion(true);
    EXPECT_TRUE(MotionPreferences::reduceMotion(preferences));

    // Requests are held between 0 and 0.18: -1 rises to 0, 0.5 drops to 0.18. NaN must give 0,
    // though it compares false with both bounds.
    const std::pair<double, double> cases[]
        = { { -1, 0 }, { 0, 0 }, { 0.1, 0.1 }, { 0.18, 0.18 }, { 0.5, 0.18 }, { std::nan(""), 0 } };
    for (const auto& [requested, clamped] : cases) {
        EXPECT_EQ(MotionPreferences::clampedDuration(requested), clamped) << requested;
    }
}

TEST(EffectColorTest, AccentHasALightAndADarkValue)
{
    // One colour object serves both looks: the look is chosen at each resolved() call, not when
    // the colour is fetched.
    const EffectColor& accent = effectAccentColor();
    EXPECT_EQ(accent.resolved(EffectAppearance::light), QColor(72, 99, 235));
    EXPECT_EQ(accent.resolved(EffectAppearance::dark), QColor(143, 162, 255));
    // With no look known yet, the light value.
    EXPECT_EQ(accent.resolved(std::nullopt), QColor(72, 99, 235));
    // Opacity is replaced, not multiplied.
    EXPECT_EQ(EffectColor::label().withAlpha(0.5).resolved(EffectAppearance::dark),
        QColor::fromRgbF(1, 1, 1, 0.5f));
}

} // namespace
} // namespace plim
