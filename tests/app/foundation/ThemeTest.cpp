/*
 * Checks the theme's colours, fonts and prepared images against literal values, then the small
 * widgets that draw with them. A colour token has a light and a dark variant, and a widget's
 * palette decides which one applies, so the tests hand widgets a palette from paletteFor. Tokens
 * and images are shared objects, which is why several checks compare addresses instead of values.
 * The widgets are read through their size hints, colour getters, a rendered image and the
 * accessibility interface.
 */
#include "app/foundation/Theme.h"
#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/PlimLogoView.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Sets just the window and window text roles; the other roles keep their defaults. An appearance
// read back from this palette therefore has to come from how light or dark these two are.
QPalette paletteFor(Appearance appearance)
{
    QPalette palette;
    const bool dark = appearance == Appearance::dark;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x10, 0x10, 0x10));
    return palette;
}

TEST(ThemeTest, AppTintRule)
{
    // No identifier: the tertiary ink, which follows the appearance.
    for (const std::optional<QString>& none : { std::optional<QString>(), std::optional<QString>(u""_s) }) {
        const ThemeColor tint = Theme::appTint(none);
        EXPECT_EQ(tint, Theme::inkTertiary());
        EXPECT_EQ(tint.light, Rgba::hex(0xB1AA9D));
        EXPECT_EQ(tint.dark, Rgba::hex(0x6B655B));
    }
    // The program itself: the light accent, in the dark as well.
    EXPECT_EQ(Theme::appTint(u"app.plim.Plim"_s), ThemeColor::fixed(Rgba::hex(0x4863EB)));
    // A listed identifier takes its tint straight from the table, and fixed() makes that one
    // colour serve both appearances.
    EXPECT_EQ(Theme::appTint(u"com.apple.mail"_s), ThemeColor::fixed(Rgba::hex(0x2C8AF5)));

    // abc hashes to 0x1A47E90B, 8 modulo 9: the last palette entry.
    EXPECT_EQ(Theme::fnv1a("abc"), 0x1A47E90Bu);
    EXPECT_EQ(Theme::fnv1a(""), 0x811C9DC5u);
    EXPECT_EQ(Theme::appTint(u"abc"_s), ThemeColor::fixed(Rgba::hex(0x14A3A3)));

    // A table entry in another letter case is hashed, not looked up.
    const std::uint32_t hashed = Theme::appTintPalette()[Theme::fnv1a("com.apple.Mail") % 9];
    // The expected entry is worked out with the same hash modulo 9, so the check holds wherever in
    // the palette this identifier lands.
    EXPECT_EQ(Theme::appTint(u"com.apple.Mail"_s), ThemeColor::fixed(Rgba::hex(hashed)));
    EXPECT_NE(hashed, 0x2C8AF5u); // not a palette colour at all

    // The bytes hashed are UTF-8: a non-ASCII identifier is stable.
    EXPECT_EQ(Theme::fnv1a(u"\u00e9"_s.toUtf8()), Theme::fnv1a(QByteArray("\xC3\xA9")));
}

TEST(ThemeTest, VariantFollowsTheWidgetsPalette)
{
    // The variant is chosen for each widget from its own palette, so a light and a dark window can
    // exist side by side in one process.
    QWidget lightWindow;
    lightWindow.setPalette(paletteFor(Appearance::light));
    QWidget darkWindow;
    darkWindow.setPalette(paletteFor(Appearance::dark));

    EXPECT_EQ(appearanceOf(lightWindow.palette()), Appearance::light);
    EXPECT_EQ(appearanceOf(darkWindow.palette()), Appearance::dark);
    EXPECT_EQ(Theme::accent().color(lightWindow), QColor(0x48, 0x63, 0xEB));
    EXPECT_EQ(Theme::accent().color(darkWindow), QColor(0x8F, 0xA2, 0xFF));
    // QColor compares its stored 16-bit components, alpha included, so the expected value is built
    // from the same 0.45f fraction and not from an alpha rounded to 8 bits.
    EXPECT_EQ(Theme::shadowStrong().color(darkWindow), QColor::fromRgbF(0, 0, 0, 0.45f));
    EXPECT_EQ(Theme::danger().color(lightWindow), Theme::danger().color(darkWindow));
    EXPECT_TRUE(Theme::danger().isFixed());
    EXPECT_FALSE(Theme::ink().isFixed());
}

TEST(ThemeTest, SecondNamesAreTheSameObjects)
{
    // Addresses are compared because an equal copy would pass a value check, yet could drift apart
    // once one of the two is edited.
    EXPECT_EQ(&Theme::keycapFill(), &Theme::fillSubtle());
    EXPECT_EQ(&Theme::keycapText(), &Theme::inkSecondary());
}

TEST(ThemeTest, TokensAreMadeOnceEvenWhenFirstReadTogether)
{
    // The slots exist before the first thread starts and each thread writes its own one, so no
    // lock is needed; joining the threads makes the writes visible to the loop that reads them.
    std::vector<const ThemeFont*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &Theme::rowDetailFont(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const ThemeFont* font : seen) {
        EXPECT_EQ(font, &Theme::rowDetailFont());
    }
}

TEST(ThemeTest, FontsCarrySizeWeightAndDesign)
{
    EXPECT_EQ(
        Theme::keycapFont(), (ThemeFont { 10.5, ThemeFont::Weight::semibold, ThemeFont::Design::standard }));
    const QFont keycap = Theme::keycapFont().font();
    // Theme sizes are scaled by 0.75 to become Qt points: 10.5 turns into 7.875.
    EXPECT_DOUBLE_EQ(keycap.pointSizeF(), 10.5 * 0.75);
    EXPECT_EQ(keycap.weight(), QFont::DemiBold);
    // The design is checked as a style hint, which does not depend on the font families installed
    // where the test runs.
    EXPECT_EQ(Theme::paneTitleFont().font().styleHint(), QFont::Serif);
    EXPECT_EQ(Theme::codeFont().font().styleHint(), QFont::Monospace);
}

TEST(ThemeTest, ImagesAreDrawnOnceAndSquare)
{
    const QImage& logo = Theme::logoImage();
    // The same address on a second call shows that the image is kept and not drawn again.
    EXPECT_EQ(&logo, &Theme::logoImage());
    EXPECT_EQ(logo.size(), QSize(256, 256));
    EXPECT_EQ(logo.pixelColor(128, 200), QColor(0x48, 0x63, 0xEB)); // the tag's body
    EXPECT_EQ(logo.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(Theme::markImage().pixelColor(128, 96).alpha(), 0); // the eyelet is punched out
    // The pixel that carries the accent in the logo is plain black in the mark.
    EXPECT_EQ(Theme::markImage().pixelColor(128, 200), QColor(Qt::black));
}

class KeycapViewTest : public ::testing::Test {
protected:
    // Measures with the view's own font, so the expected width follows whatever font the platform
    // resolved.
    static double textWidth(const KeycapView& view, const QString& text)
    {
        return QFontMetricsF(view.font()).horizontalAdvance(text);
    }
};

TEST_F(KeycapViewTest, EmptyCapIsEighteenSquareAndLongTextWidensIt)
{
    KeycapView empty;
    EXPECT_EQ(empty.sizeHint(), QSize(18, 18));

    const QString longText = u"Super+Shift+Space"_s;
    KeycapView wide(longText);
    // The padding of 10 is added before rounding up. An advance of 92.3, for example, gives 103;
    // cutting the fraction off would leave the text short of room.
    EXPECT_EQ(wide.sizeHint().width(), int(std::ceil(textWidth(wide, longText) + 10)));
    EXPECT_GT(wide.sizeHint().width(), 18);
    EXPECT_GE(wide.sizeHint().height(), 18);
    EXPECT_EQ(wide.font(), Theme::keycapFont().font());
}

TEST_F(KeycapViewTest, ColoursOnAccentAndOff)
{
    for (Appearance appearance : { Appearance::light, Appearance::dark }) {
        KeycapView plain(u"C"_s);
        plain.setPalette(paletteFor(appearance));
        EXPECT_EQ(plain.fillColor(), Theme::fillSubtle().color(appearance));
        EXPECT_EQ(plain.textColor(), Theme::inkSecondary().color(appearance));

        KeycapView onAccent(u"C"_s, true);
        onAccent.setPalette(paletteFor(appearance));
        // On the accent the fill is the same translucent white in both appearances, while the text
        // colour still follows the palette.
        EXPECT_EQ(onAccent.fillColor(), QColor::fromRgbF(1, 1, 1, 0.22f));
        EXPECT_EQ(onAccent.textColor(), Theme::onAccent().color(appearance));
    }
    KeycapView dark(u"C"_s, true);
    dark.setPalette(paletteFor(Appearance::dark));
    // The loop compares with the theme's own token; this literal pins what the token yields in the
    // dark.
    EXPECT_EQ(dark.textColor(), QColor(0x10, 0x17, 0x3B));
}

TEST_F(KeycapViewTest, PaintsItsFillAndText)
{
    KeycapView cap(u"W"_s, true);
    cap.setPalette(paletteFor(Appearance::light));
    // A widget that was never shown still has Qt's large default size, so it takes its hint before
    // the image is sized from it.
    cap.resize(cap.sizeHint());
    QImage image(cap.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x48, 0x63, 0xEB));
    cap.render(&image);
    // Away from the rounded corners and the letter the cap shows the white wash on the accent.
    const QColor wash = image.pixelColor(2, image.height() / 2);
    EXPECT_GT(wash.red(), 0x48);
    EXPECT_LT(wash.red(), 0xFF);
    // Which pixels the letter covers depends on the font, so the whole middle row is searched for
    // one nearly white pixel.
    bool sawText = false;
    for (int x = 0; x < image.width(); ++x) {
        sawText = sawText || image.pixelColor(x, image.height() / 2).red() > 0xF0;
    }
    EXPECT_TRUE(sawText);
}

TEST(DecorativeViewsTest, AreHiddenFromAccessibility)
{
    QWidget window;
    // The window owns its three children, so these pointers stay valid until the end of the test
    // and need no delete.
    auto* cap = new KeycapView(u"C"_s, false, &window);
    auto* logo = new PlimLogoView(64, &window);
    auto* plain = new QWidget(&window);
    // Qt reports a widget that is not shown as invisible in any case. Without this call the check
    // on the plain widget would fail and those on the other two would prove nothing.
    window.show();
    EXPECT_TRUE(isHiddenFromAccessibility(*cap));
    EXPECT_TRUE(isHiddenFromAccessibility(*logo));
    EXPECT_FALSE(isHiddenFromAccessibility(*plain));

    for (QWidget* hidden : { static_cast<QWidget*>(cap), static_cast<QWidget*>(logo) }) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(hidden);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->state().invisible);
        EXPECT_EQ(accessible->role(), QAccessible::NoRole);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString());
    }
    // A shown widget that is not marked is read as usual.
    QAccessibleInterface* plainAccessible = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(plainAccessible, nullptr);
    EXPECT_FALSE(plainAccessible->state().invisible);
}

TEST(PlimLogoViewTest, ScalesToFitCentred)
{
    PlimLogoView logo(64);
    EXPECT_EQ(logo.sizeHint(), QSize(64, 64));
    logo.resize(100, 80);
    // The space left over is halved on each axis: (100 - 64) / 2 = 18 and (80 - 64) / 2 = 8.
    EXPECT_EQ(logo.imageRect(), QRectF(18, 8, 64, 64));

    logo.setLogoSize(-5);
    // A negative size is clamped to zero.
    EXPECT_EQ(logo.sizeHint(), QSize(0, 0));
}

} // namespace
} // namespace plim
