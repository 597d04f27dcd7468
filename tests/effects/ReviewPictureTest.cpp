// Renders every overlay as it looks on screen, with the application's real fonts, and checks the
// pictures for what must be there. Set PLIM_REVIEW_PNG_DIR to a folder to keep the pictures.
#include "EffectsTestEnvironment.h"

#include "effects/AimHighlight.h"
#include "effects/CursorHalo.h"
#include "effects/HangingString.h"
#include "effects/OverlayPanel.h"
#include "effects/RegionHighlight.h"
#include "effects/SelectionRingFlash.h"
#include "effects/ToastOverlay.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace plim {
namespace {

// Draws the overlays into images, lays them over a light or dark backdrop and tests the pixels.
// Each test builds its overlay on the real-text environment, shows it, moves simulated time on
// where an animation must progress, and takes a snapshot of the panel at a chosen number of pixels
// per point. Most checks count pixels near an expected colour instead of comparing whole pictures,
// which leaves room for differences in fonts and edge smoothing. Image rows run downwards while
// overlay coordinates run upwards, so crops have to convert between them.
const QColor lightBackdrop(236, 236, 232);
const QColor darkBackdrop(40, 42, 48);

// Pixels whose colour lies within `tolerance` of `color` in every channel.
int countNear(const QImage& image, const QColor& color, int tolerance)
{
    // Alpha is not compared, so callers pass images already laid on a backdrop; otherwise a nearly
    // transparent pixel could count as a match.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance
                && std::abs(pixel.green() - color.green()) <= tolerance
                && std::abs(pixel.blue() - color.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// What `layers` look like painted over each other, bottom first.
QColor composite(std::initializer_list<QColor> layers)
{
    // Painting into a real pixel gives the same kind of blending and rounding as the snapshots,
    // which a hand-written formula might miss. Start with an opaque layer if the result is to be
    // opaque, as the toast test does with its backdrop.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    QPainter painter(&pixel);
    for (const QColor& layer : layers) {
        painter.fillRect(0, 0, 1, 1, layer);
    }
    // Painting must be finished before the pixel is read.
    painter.end();
    return pixel.pixelColor(0, 0);
}

// Lightness is the mean of the largest and smallest channel, from 0 to 255. The light backdrop
// gives (236 + 232) / 2 = 234, far above the limit.
bool isDark(const QColor& color)
{
    return color.lightness() < 60;
}

// Holds only the environment. Each test makes its overlay as a local object, so the overlay is
// gone before the environment it uses.
class ReviewPictureTest : public ::testing::Test {
protected:
    test::EffectsTestEnvironment env;
};

TEST_F(ReviewPictureTest, AimOutlineWithCaptionAndMembers)
{
    AimHighlight highlight(env.realText);
    const AimCaption caption { QStringLiteral("Paragraph"), QStringLiteral("Safari"),
        { { QStringLiteral("C"), QStringLiteral("Copy") }, { QStringLiteral("R"), QStringLiteral("Region") },
            { QStringLiteral("⎋"), QStringLiteral("Cancel") } } };
    for (const auto& [appearance, backdrop, name] :
        { std::tuple { EffectAppearance::light, lightBackdrop, "aim-outline-light" },
            std::tuple { EffectAppearance::dark, darkBackdrop, "aim-outline-dark" } }) {
        SCOPED_TRACE(name);
        // Set before show, so that the overlay is drawn in the look whose accent is expected
        // below.
        env.preferences.setAppearance(appearance);
        highlight.show(
            caption, { Rect(220, 440, 150, 30), Rect(220, 410, 250, 24) }, Rect(200, 400, 360, 90));
        const QImage image = test::onBackdrop(highlight.panel()->snapshot(2), backdrop);
        test::saveForReview(image, QString::fromLatin1(name));

        const QColor accent = effectAccentColor().resolved(appearance);
        // The dashed ring: about 60 % of a 2-point line around the ring, at 2 pixels per point.
        const Rect ring = highlight.drawnRing()->rect;
        // A solid line would cover perimeter x 2 pixels along and 4 across. For a perimeter of 900
        // that is 7200 pixels, and about 4320 with the dashes. The limit of 1080 is a quarter of
        // that, which allows for smoothed edges and for dashes at any phase.
        const double perimeter = 2 * (ring.width() + ring.height());
        EXPECT_GT(countNear(image, accent, 40), int(perimeter * 2 * 2 * 0.3));
        // The chip is below the ring, dark, with white text in it.
        const Rect chip = highlight.chip().layer()->frame();
        EXPECT_EQ(chip.origin, (Point { 0, 0 }));
        // The chip sits at the panel's lower left corner, which is the last row of the image.
        // Going 22 pixels up is 11 points, half the chip's 22-point height.
        const int chipBottom = image.height() - 1;
        EXPECT_TRUE(isDark(image.pixelColor(4, chipBottom - 22)));
        // Cut down to the chip because the light backdrop is itself within 30 of white (255 - 232
        // = 23) and would otherwise fill the count.
        const QImage chipPixels = image.copy(0, image.height() - 44, int(chip.width() * 2), 44);
        EXPECT_GT(countNear(chipPixels, Qt::white, 30), 50);
    }
}

TEST_F(ReviewPictureTest, RegionWithMemberBoxes)
{
    RegionHighlight highlight(env.realText);
    highlight.show(AimCaption { QStringLiteral("Region"), QStringLiteral("3 elements"),
                       { { QStringLiteral("↩"), QStringLiteral("Copy") },
                           { QStringLiteral("⎋"), QStringLiteral("Cancel") } } },
        Rect(300, 300, 420, 220));
    // The last box reaches x = 790, past the region's right edge at 720, but 30 points of it lie
    // inside, so all four are drawn.
    highlight.setMembers({ Rect(320, 460, 200, 40), Rect(320, 400, 380, 48), Rect(320, 320, 120, 60),
        Rect(690, 320, 100, 30) });
    const QImage full = highlight.panel()->snapshot(1);
    // At 1 pixel per point on a 900-point screen, y = 560 is row 340. The crop thus covers y from
    // 560 down to 260, which takes in the region with 40 points around it and the chip below.
    const QImage image = test::onBackdrop(full.copy(260, 900 - 560, 520, 300), lightBackdrop);
    test::saveForReview(image, QStringLiteral("region-highlight"));

    EXPECT_EQ(highlight.members().boxes().size(), 4u);
    EXPECT_GT(countNear(image, effectAccentColor().light, 40), 600);
    // Nothing is drawn far from the region.
    EXPECT_EQ(full.pixelColor(1200, 100).alpha(), 0);
}

TEST_F(ReviewPictureTest, HaloMidRipple)
{
    CursorHalo halo(env.realText);
    halo.ripple(Point { 500, 400 });
    // Stops the clock part-way through the ripple, while its rings are still visible.
    env.advance(0.09);
    const QImage image = test::onBackdrop(halo.panel()->snapshot(3), lightBackdrop);
    test::saveForReview(image, QStringLiteral("cursor-halo"));
    // The rings are round: the colour shows on both sides of the centre, the middle is the dot.
    const int middle = image.width() / 2;
    // Both crops leave out 20 pixels on each side of the centre, so the dot cannot stand in for a
    // missing ring. The wide tolerance of 70 accepts ring colour that is partly mixed with the
    // backdrop.
    const QImage left = image.copy(0, 0, middle - 20, image.height());
    const QImage right = image.copy(middle + 20, 0, middle - 20, image.height());
    EXPECT_GT(countNear(left, effectAccentColor().light, 70), 30);
    EXPECT_GT(countNear(right, effectAccentColor().light, 70), 30);
}

TEST_F(ReviewPictureTest, HangingStringAndRingFlash)
{
    HangingString string(env.realText);
    string.show(Point { 100, 500 }, Point { 300, 380 });
    env.advance(0.3);
    const QImage stringImage = test::onBackdrop(string.panel()->snapshot(2), lightBackdrop);
    test::saveForReview(stringImage, QStringLiteral("hanging-string"));
    // The expected grey is exactly half the backdrop (236 / 2 = 118, 232 / 2 = 116), as
    // half-opaque black over it would give. The bare backdrop is far outside the tolerance.
    EXPECT_GT(countNear(stringImage, QColor(118, 118, 116), 30), 200);

    SelectionRingFlash flash(env.realText);
    flash.flash(effectAccentColor(), Rect(100, 100, 240, 90), 0.45);
    const QImage flashImage = test::onBackdrop(flash.panel()->snapshot(2), lightBackdrop);
    test::saveForReview(flashImage, QStringLiteral("ring-flash"));
    // Row 1 is within the first point from the top edge, on the line itself. The match is exact,
    // so the line must be fully opaque at the start of the flash.
    EXPECT_EQ(flashImage.pixelColor(240, 1), effectAccentColor().light);
    // Inside, the backdrop shows through a faint tint.
    const QColor inside = flashImage.pixelColor(240, 90);
    // The bare backdrop has blue - red = -4. A tint of (72, 99, 235) with opacity a makes it -4 +
    // 167a, so the two limits accept opacities from about 0.03 to 0.26.
    EXPECT_LT(inside.blue() - inside.red(), 40);
    EXPECT_GT(inside.blue(), inside.red());
}

TEST_F(ReviewPictureTest, ToastsInEveryStyleAndLook)
{
    // One overlay serves all six toasts, so each show must also replace the style, text and look
    // of the one before.
    ToastOverlay toast(env.realText);
    const std::tuple<ToastOverlay::Style, const char*, QString> styles[] = {
        { ToastOverlay::Style::success, "success", QStringLiteral("Plimmed to the clipboard") },
        { ToastOverlay::Style::info, "info", QStringLiteral("Nothing readable here") },
        { ToastOverlay::Style::warning, "warning", QStringLiteral("Accessibility access is off") },
    };
    for (const auto& [appearance, backdrop, look] :
        { std::tuple { EffectAppearance::light, lightBackdrop, "light" },
            std::tuple { EffectAppearance::dark, darkBackdrop, "dark" } }) {
        env.preferences.setAppearance(appearance);
        for (const auto& [style, name, message] : styles) {
            SCOPED_TRACE(std::string(name) + " " + look);
            toast.show(message, style, Point { 700, 400 });
            env.advance(0.2);
            const QImage capsule = toast.panel()->snapshot(2);
            const QImage shown = test::onBackdrop(capsule, backdrop);
            test::saveForReview(
                shown, QStringLiteral("toast-%1-%2").arg(QLatin1String(name), QLatin1String(look)));
            // 68 pixels are 34 points at this scale, whatever the length of the message.
            EXPECT_EQ(capsule.height(), 68);
            // Rounded ends leave the corners empty; the capsule's middle has the background.
            EXPECT_EQ(capsule.pixelColor(0, 0).alpha(), 0);
            // Row 34 is half the height, where the rounded end reaches furthest out, so 20 pixels
            // in from the right is already inside the capsule.
            EXPECT_GT(capsule.pixelColor(capsule.width() - 20, 34).alpha(), 200);
            // The symbol's base shows in its tint over the capsule.
            const QColor symbol = composite({ backdrop, EffectColor::hudBackground().resolved(appearance),
                ToastOverlay::symbolTint(style).resolved(appearance) });
            // The crop is 16 x 16 points and centred in the height: 18 + 16 = 34. The tint is
            // blended over the background and the backdrop, so the expected colour is computed for
            // each look, and more than 200 of the 1024 pixels must match it closely.
            EXPECT_GT(countNear(shown.copy(24, 18, 32, 32), symbol, 12), 200);
        }
    }
}

} // namespace
} // namespace plim
