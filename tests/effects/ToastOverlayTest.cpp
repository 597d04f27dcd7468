// The default simulated screen is 1440 x 900 points with a visible frame of 1440 x 875. With the
// fixed-width measurer "Copied" is 42 points wide, so its toast is 92 x 34.
#include "EffectsTestEnvironment.h"

#include "effects/OverlayPanel.h"
#include "effects/TextLayer.h"
#include "effects/ToastOverlay.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace plim {
namespace {

// The toast works on the environment, so env is declared first: it is built before the toast and
// destroyed after it.
class ToastOverlayTest : public ::testing::Test {
protected:
    test::EffectsTestEnvironment env;
    ToastOverlay toast { env.environment };
};

TEST_F(ToastOverlayTest, CapsuleFitsSymbolAndTextAndIsAtLeast34High)
{
    // The width is the text's plus 50 (12 before the symbol, 16 for it, 8 between, 14 after),
    // rounded up: 10.2 gives 60.2, hence 61. The height is the text's plus 16 but at least 34, so
    // 16 gives 34 and 30 gives 46.
    EXPECT_EQ(ToastOverlay::fittingSize(42, 16), (Size { 92, 34 }));
    EXPECT_EQ(ToastOverlay::fittingSize(0, 0), (Size { 50, 34 }));
    EXPECT_EQ(ToastOverlay::fittingSize(10.2, 30), (Size { 61, 46 }));

    toast.show(QStringLiteral("Copied"), ToastOverlay::Style::success, Point { 700, 400 });
    const OverlayPanel& panel = *toast.panel();
    EXPECT_EQ(panel.frame().size, (Size { 92, 34 }));
    // Half the height of 34, which makes the ends round.
    EXPECT_EQ(panel.contentLayer().cornerRadius(), 17);
    EXPECT_TRUE(panel.hasShadow());
    EXPECT_EQ(panel.window().accessibleName(), QStringLiteral("Copied"));
    const auto& parts = panel.contentLayer().sublayers();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->frame(), Rect(12, 9, 16, 16));
    // The cast is to a reference, so a part of another type throws and fails the test instead of
    // giving null.
    const auto& text = dynamic_cast<const TextLayer&>(*parts[1]);
    EXPECT_EQ(text.string(), QStringLiteral("Copied"));
    EXPECT_EQ(text.frame(), Rect(36, 9, 42, 16));
    EXPECT_EQ(text.foregroundColor(), QColor::fromRgbF(0, 0, 0, 0.85f));
}

TEST_F(ToastOverlayTest, SitsUnderThePointClampedInsideTheVisibleFrame)
{
    struct Case {
        const char* name;
        QString message;
        Point point;
        Point origin;
    };
    // Coordinates grow upwards. For the first case x is 700 - 92 / 2 = 654 and y is 400 - 28 - 34
    // = 338. At the right edge 1439 - 46 = 1393 would stick out, so x becomes 1440 - 8 - 92 =
    // 1340. When a toast fits neither way, the right limit wins over the left one.
    const Case cases[] = {
        { "centred 28 points under the point", QStringLiteral("Copied"), Point { 700, 400 },
            Point { 654, 338 } },
        { "8 points above the bottom", QStringLiteral("Copied"), Point { 700, 20 }, Point { 654, 8 } },
        { "8 points inside the right edge", QStringLiteral("Copied"), Point { 1439, 400 },
            Point { 1340, 338 } },
        { "off screen: the main screen", QStringLiteral("Copied"), Point { -100, -100 }, Point { 8, 8 } },
        // 300 characters make a toast of 2150 points: its right side stays 8 points inside.
        { "wider than the screen", QString(300, u'x'), Point { 700, 400 }, Point { 1432 - 2150, 338 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toast.show(c.message, ToastOverlay::Style::info, c.point);
        EXPECT_EQ(toast.panel()->frame().origin, c.origin);
    }
}

TEST_F(ToastOverlayTest, FadesInRisingRestsAndFadesOut)
{
    toast.show(QStringLiteral("Copied"), ToastOverlay::Style::success, Point { 700, 400 });
    const OverlayPanel* panel = toast.panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->presentedAlpha(), 0);
    // The toast starts 6 points below its resting place and climbs them during the 0.18 s fade-in,
    // while frame() already holds the final place.
    EXPECT_EQ(panel->presentedFrame().origin, (Point { 654, 332 }));
    env.advance(0.18);
    EXPECT_EQ(panel->presentedAlpha(), 1);
    EXPECT_EQ(panel->presentedFrame().origin, (Point { 654, 338 }));

    // Brings the clock to 1.39 s, just before the fade-out due at 1.4 s, counted from show() and
    // not from the end of the fade-in. The last step reaches 1.59 s, past the fade's end at 1.58
    // s.
    env.advance(1.4 - 0.18 - 0.01);
    EXPECT_EQ(panel->presentedAlpha(), 1);
    env.advance(0.1); // 0.09 into the fade-out
    EXPECT_NEAR(panel->presentedAlpha(), 0.5, 0.01);
    env.advance(0.1);
    EXPECT_EQ(toast.panel(), nullptr);
    EXPECT_TRUE(env.overlayHost.registered().empty());
}

TEST_F(ToastOverlayTest, UnderReduceMotionItFadesInPlace)
{
    env.preferences.setReduceMotion(true);
    toast.show(QStringLiteral("Copied"), ToastOverlay::Style::success, Point { 700, 400 });
    EXPECT_EQ(toast.panel()->presentedFrame().origin, (Point { 654, 338 }));
    // Halfway through the fade-in, when a rising toast would still be below its place.
    env.advance(0.09);
    EXPECT_EQ(toast.panel()->presentedFrame().origin, (Point { 654, 338 }));
    EXPECT_GT(toast.panel()->presentedAlpha(), 0);
}

TEST_F(ToastOverlayTest, ANewToastReplacesTheOldAtOnceAndStaysItsFullTime)
{
    toast.show(QStringLiteral("First"), ToastOverlay::Style::info, Point { 700, 400 });
    // A QPointer turns null when its widget is deleted, so the check below holds whether the old
    // window is destroyed or only hidden.
    const QPointer<const QWidget> first = &toast.panel()->window();
    env.advance(0.5);
    toast.show(QStringLiteral("Second"), ToastOverlay::Style::warning, Point { 700, 400 });
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_EQ(env.overlayHost.registered().size(), 1u);

    // The first toast's fade-out never comes; the second rests 1.4 s from its own start.
    env.advance(1.39);
    // The first toast's fade-out would have been due 0.9 s after the second appeared; had it
    // touched the new panel, the alpha would not be 1 here.
    EXPECT_EQ(toast.panel()->presentedAlpha(), 1);
    env.advance(0.2);
    EXPECT_EQ(toast.panel(), nullptr);
}

TEST_F(ToastOverlayTest, EveryToastIsAnnounced)
{
    toast.show(QStringLiteral("Copied"), ToastOverlay::Style::success, Point { 700, 400 });
    toast.show(QStringLiteral("Nothing readable here"), ToastOverlay::Style::warning, Point { 700, 400 });
    // No time passes between the two calls, so even a toast replaced at once is announced, in
    // order, and a warning gets the same priority as a success.
    EXPECT_EQ(env.announcer.announcements(),
        (std::vector<test::RecordingAnnouncer::Announcement> {
            { QStringLiteral("Copied"), AnnouncementPriority::medium },
            { QStringLiteral("Nothing readable here"), AnnouncementPriority::medium },
        }));
}

TEST_F(ToastOverlayTest, SymbolTintsPerStyleFollowTheLook)
{
    EXPECT_EQ(ToastOverlay::symbolTint(ToastOverlay::Style::success), effectAccentColor());
    EXPECT_EQ(ToastOverlay::symbolTint(ToastOverlay::Style::info), EffectColor::secondaryLabel());
    EXPECT_EQ(ToastOverlay::symbolTint(ToastOverlay::Style::warning).resolved(EffectAppearance::dark),
        QColor(255, 159, 10));
    EXPECT_EQ(
        ToastOverlay::symbolTint(ToastOverlay::Style::warning).resolved(std::nullopt), QColor(255, 149, 0));
}

TEST_F(ToastOverlayTest, PendingWorkIsHarmlessOnceTheOverlayIsGone)
{
    auto owned = std::make_unique<ToastOverlay>(env.environment);
    owned->show(QStringLiteral("Copied"), ToastOverlay::Style::success, Point { 700, 400 });
    // Destroyed before the clock has moved, with fade-in, rest and fade-out all still to come.
    // Three seconds cover all of them, so any callback that still reached for the overlay would
    // run here.
    owned.reset();
    env.advance(3);
    EXPECT_TRUE(env.overlayHost.registered().empty());
}

} // namespace
} // namespace plim
