// The paper view kit: big keys and their rows, status pills and cards with their shadows.
#include "KitTestSupport.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/kit/BigKeycap.h"
#include "app/kit/BigKeycapRow.h"
#include "app/kit/OuterLayer.h"
#include "app/kit/PaperCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/StatusPill.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace plim {
namespace {

using test::KitWindow;
using test::paletteFor;

// Holds the kit's keys, pills and cards to exact sizes, colours and shadows, then grabs pictures
// to see that the drawing agrees. A table of KeyCase rows covers the key metrics, which derive
// from the height alone unless a width is given, and the key tests that follow build on the same
// numbers. The card tests start from shadowFor(), which gives the shadow for each elevation, and
// go on to the animation between two of them and the separate layer that paints them. Expected
// colours come from Theme, resolved for the palette's look.
struct KeyCase {
    std::string name;
    double height;
    bool word;
    BigKeycap::State state;
    std::optional<double> width;
    BigKeycap::Metrics expected;
};

void PrintTo(const KeyCase& value, std::ostream* out)
{
    *out << value.name;
}

class BigKeycapMetricsTest : public testing::TestWithParam<KeyCase> { };

TEST_P(BigKeycapMetricsTest, DeriveFromTheHeight)
{
    const KeyCase& c = GetParam();
    const BigKeycap::Metrics m = BigKeycap::metrics(c.height, c.word, c.state, c.width);
    // Values that come out of a multiplication are compared with a tolerance. The drop and the
    // minimum width are whole numbers in the table and have to match exactly.
    EXPECT_NEAR(m.glyphSize, c.expected.glyphSize, 1e-9);
    EXPECT_NEAR(m.wordSize, c.expected.wordSize, 1e-9);
    EXPECT_NEAR(m.cornerRadius, c.expected.cornerRadius, 1e-9);
    EXPECT_NEAR(m.sidePadding, c.expected.sidePadding, 1e-9);
    EXPECT_NEAR(m.depth, c.expected.depth, 1e-9);
    EXPECT_EQ(m.drop, c.expected.drop);
    EXPECT_EQ(m.minimumWidth, c.expected.minimumWidth);
}

// For a height of 40 the glyph is 0.42 * 40 = 16.8, the radius 0.24 * 40 = 9.6, the side padding
// 0.28 * 40 = 11.2 and the depth 0.07 * 40 = 2.8. At 20 the depth would be 1.4 and is raised to
// 1.5. A word beneath shrinks the glyph to 0.36 * 40 = 14.4. Pressing trades the depth for a drop
// of 1, and a given width replaces the height as the minimum width.
INSTANTIATE_TEST_SUITE_P(Table, BigKeycapMetricsTest,
    testing::Values(KeyCase { "Forty", 40, false, BigKeycap::State::raised, std::nullopt,
                        { 16.8, 8, 9.6, 11.2, 2.8, 0, 40 } },
        KeyCase { "TwentyHasTheMinimumDepth", 20, false, BigKeycap::State::raised, std::nullopt,
            { 8.4, 8, 4.8, 5.6, 1.5, 0, 20 } },
        KeyCase { "PressedHasNoDepthAndDrops", 40, false, BigKeycap::State::pressed, std::nullopt,
            { 16.8, 8, 9.6, 11.2, 0, 1, 40 } },
        KeyCase { "WithAWord", 40, true, BigKeycap::State::raised, std::nullopt,
            { 14.4, 8, 9.6, 11.2, 2.8, 0, 40 } },
        KeyCase { "SmallWordStaysAtEight", 30, true, BigKeycap::State::raised, std::nullopt,
            { 10.8, 8, 7.2, 8.4, 2.1, 0, 30 } },
        KeyCase {
            "GivenWidth", 40, false, BigKeycap::State::raised, 90.0, { 16.8, 8, 9.6, 11.2, 2.8, 0, 90 } }),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(BigKeycapTest, FrameHoldsTheLabelAndTheDepth)
{
    BigKeycap key(
        QStringLiteral("C"), std::nullopt, 40, BigKeycap::Highlight::none, BigKeycap::State::raised);
    // The frame is the key top plus the depth under it, 40 + 2.8. The size hint needs whole points
    // and rounds up to 43, so the lower edge isn't cut off.
    EXPECT_NEAR(key.frameSize().height(), 42.8, 1e-9);
    EXPECT_EQ(key.frameSize().width(), 40);
    EXPECT_EQ(key.sizeHint(), QSize(40, 43));
    EXPECT_TRUE(isHiddenFromAccessibility(key));

    const QString longName = QStringLiteral("Shift");
    BigKeycap wide(longName, std::nullopt, 40, BigKeycap::Highlight::none, BigKeycap::State::raised);
    const QFontMetricsF glyph(ThemeFont { 16.8, ThemeFont::Weight::semibold }.font());
    // The label needs its own width plus the side padding twice, 2 * 11.2 = 22.4, and never gets
    // less than the height of 40. The font measured here has to be the key's own: 16.8 is the
    // glyph size for a height of 40.
    EXPECT_NEAR(wide.frameSize().width(), std::max(40.0, glyph.horizontalAdvance(longName) + 22.4), 1e-6);

    // Pressed: as high as the key top, but the widget keeps its raised height.
    key.setState(BigKeycap::State::pressed);
    EXPECT_EQ(key.frameSize().height(), 40);
    EXPECT_EQ(key.sizeHint(), QSize(40, 43));
}

TEST(BigKeycapTest, HalfwayBetweenRaisedAndPressed)
{
    BigKeycap key(QStringLiteral("C"), std::nullopt, 40, BigKeycap::Highlight::none, BigKeycap::State::raised);
    key.setPressAmount(0.5);
    // Halfway, the depth has gone from 2.8 to 1.4 and the drop from 0 to 0.5.
    EXPECT_NEAR(key.metrics().depth, 1.4, 1e-9);
    EXPECT_NEAR(key.metrics().drop, 0.5, 1e-9);
    // At exactly one half the key still counts as raised.
    EXPECT_EQ(key.state(), BigKeycap::State::raised);
    EXPECT_EQ(key.sizeHint(), QSize(40, 43)); // nothing around it moves
    key.setPressAmount(2); // held to the ends
    EXPECT_EQ(key.pressAmount(), 1);
    EXPECT_EQ(key.state(), BigKeycap::State::pressed);
    // Fully pressed by amount must give the same metrics as the pressed state itself, so an
    // animation ends without a jump.
    EXPECT_EQ(key.metrics(), BigKeycap::metrics(40, false, BigKeycap::State::pressed));
    key.setHighlightAmount(0.25);
    // A quarter of the highlight still reads as none. Setting the highlight by name then moves the
    // amount straight to its end, here from 0.25 to 1.
    EXPECT_EQ(key.highlight(), BigKeycap::Highlight::none);
    key.setHighlight(BigKeycap::Highlight::accent);
    EXPECT_EQ(key.highlightAmount(), 1);
    key.setState(BigKeycap::State::raised);
    // Setting the state also overrides a press amount set earlier, so the two can't disagree.
    EXPECT_EQ(key.pressAmount(), 0);
}

TEST(BigKeycapTest, PressedKeyShowsNoSlabAndSitsOneLower)
{
    // The slab is the shadowStrong edge under a raised key; a pressed key shows none, and its top
    // starts a point lower.
    for (const auto state : { BigKeycap::State::raised, BigKeycap::State::pressed }) {
        // No margin is needed, as the picture is taken of the key alone.
        KitWindow window(Appearance::light, 0);
        auto* key = new BigKeycap(QStringLiteral("V"), std::nullopt, 40, BigKeycap::Highlight::none, state);
        window.add(key, Qt::AlignLeft | Qt::AlignTop);
        window.showAt(60);
        const QImage image = key->grab().toImage();
        const QColor background = paletteFor(Appearance::light).color(QPalette::Window);
        // The slab's colour is translucent, so what shows on screen is its mix with the window
        // background.
        const QColor slab = test::over(background, Theme::shadowStrong().color(Appearance::light));
        // A raised key top covers rows 0 to 39 and its slab reaches down to 42.8, so row 41 is
        // slab. Pressed, the top covers rows 1 to 40, and row 41 is background again. Column 20 is
        // the middle, away from the rounded corners.
        const QColor belowTop = image.pixelColor(20, 41);
        const QColor topEdge = image.pixelColor(20, 0);
        if (state == BigKeycap::State::raised) {
            EXPECT_TRUE(test::near(belowTop, slab, 6)) << belowTop.name().toStdString();
            EXPECT_FALSE(test::near(topEdge, background, 2)) << "the border starts at the top";
        } else {
            EXPECT_TRUE(test::near(belowTop, background, 2)) << belowTop.name().toStdString();
            // The drop of 1 leaves row 0 empty when the key is pressed.
            EXPECT_TRUE(test::near(topEdge, background, 2)) << "the key top dropped a point";
        }
    }
}

TEST(BigKeycapRowTest, KeysStandSixteenHundredthsOfTheHeightApart)
{
    KitWindow window;
    auto* row = new BigKeycapRow({ QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("V") }, 50,
        BigKeycap::Highlight::accent);
    window.add(row, Qt::AlignLeft);
    window.showAt(400);
    ASSERT_EQ(row->keys().size(), 3U);
    for (std::size_t i = 1; i < row->keys().size(); ++i) {
        const BigKeycap* left = row->keys()[i - 1];
        // The gap is 0.16 * 50 = 8, measured from the right edge of one key to the left edge of
        // the next.
        EXPECT_EQ(row->keys()[i]->x() - (left->x() + left->width()), 8);
        EXPECT_EQ(row->keys()[i]->highlight(), BigKeycap::Highlight::accent);
        EXPECT_EQ(row->keys()[i]->state(), BigKeycap::State::raised);
    }
    EXPECT_TRUE(isHiddenFromAccessibility(*row));

    BigKeycapRow empty({}, 50, BigKeycap::Highlight::none);
    // With no keys there must be no leftover spacing or height either.
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
}

// The colours are held as pointers, so the Theme functions must return references to colours that
// outlive the table.
struct PillCase {
    StatusPill::Tone tone;
    const ThemeColor* color;
    double fillAlpha;
    bool border;
    const ThemeColor* text;
};

TEST(StatusPillTest, ToneSetsDotFillBorderAndText)
{
    // The off tone is the odd one out: its fill is fully clear and a line marks its edge instead,
    // with quieter text.
    const std::vector<PillCase> cases {
        { StatusPill::Tone::ok, &Theme::ok(), 0.13, false, &Theme::ink() },
        { StatusPill::Tone::warning, &Theme::warning(), 0.13, false, &Theme::ink() },
        { StatusPill::Tone::off, &Theme::inkTertiary(), 0, true, &Theme::inkSecondary() },
        { StatusPill::Tone::accent, &Theme::accent(), 0.13, false, &Theme::ink() },
    };
    for (const Appearance appearance : { Appearance::light, Appearance::dark }) {
        for (const PillCase& c : cases) {
            SCOPED_TRACE(int(c.tone));
            StatusPill pill(QStringLiteral("Granted"), c.tone);
            // The look is read from the pill's own palette, so no window is needed and both looks
            // can be tried in turn.
            pill.setPalette(paletteFor(appearance));
            EXPECT_EQ(pill.dotColor(), c.color->color(appearance));
            QColor fill = c.color->color(appearance);
            // The fill is the dot's colour with a lower alpha. For the off tone that means
            // inkTertiary at alpha 0, which QColor doesn't treat as equal to Qt::transparent; a
            // missing border, on the other hand, is exactly Qt::transparent.
            fill.setAlphaF(float(c.fillAlpha));
            EXPECT_EQ(pill.fillColor(), fill);
            EXPECT_EQ(
                pill.borderColor(), c.border ? Theme::line().color(appearance) : QColor(Qt::transparent));
            EXPECT_EQ(pill.textColor(), c.text->color(appearance));
        }
    }
}

TEST(StatusPillTest, ReadsAsItsTextAndKeepsItsIdealSize)
{
    KitWindow window;
    auto* pill = new StatusPill(QStringLiteral("Not granted"), StatusPill::Tone::warning);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addWidget(pill);
    window.add(row);
    window.showAt(500);
    // The row is far wider than the pill needs, so this shows that a layout with spare room
    // doesn't stretch it.
    EXPECT_EQ(pill->size(), pill->sizeHint());
    const QFontMetricsF metrics(ThemeFont { 11.5, ThemeFont::Weight::medium }.font());
    // The fixed parts add up to 31 points, the text's width comes on top, and rounding up keeps
    // the last letter whole.
    EXPECT_EQ(pill->sizeHint().width(), int(std::ceil(18 + 7 + 6 + metrics.horizontalAdvance(pill->text()))));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pill);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Not granted"));
    // Without children a screen reader meets the pill as a single piece of text.
    EXPECT_EQ(accessible->childCount(), 0);
}

TEST(PaperCardTest, PlimmedDiffersOnlyInTheShadow)
{
    const OuterLayer::Shadow resting = PaperCard::shadowFor(PaperCard::Elevation::resting);
    const OuterLayer::Shadow plimmed = PaperCard::shadowFor(PaperCard::Elevation::plimmed);
    // The three elevations differ in colour, blur and offset. The resting and the floating card
    // share the lighter shadow colour, and the plimmed one takes the stronger.
    EXPECT_EQ(resting, (OuterLayer::Shadow { Theme::shadow(), 2, QPointF(0, 1) }));
    EXPECT_EQ(plimmed, (OuterLayer::Shadow { Theme::shadowStrong(), 10, QPointF(0, 5) }));
    EXPECT_EQ(PaperCard::shadowFor(PaperCard::Elevation::floating),
        (OuterLayer::Shadow { Theme::shadow(), 14, QPointF(0, 8) }));

    for (const auto elevation :
        { PaperCard::Elevation::resting, PaperCard::Elevation::plimmed, PaperCard::Elevation::floating }) {
        KitWindow window;
        auto* card = PaperCard::wrap(
            new QLabel(QStringLiteral("content")), Theme::tileRadius, Theme::card(), elevation);
        window.add(card);
        window.showAt(300);
        const QImage image = window.grab().toImage();
        const QPoint centre = card->geometry().center();
        // Two points below the upper edge the card shows its plain fill above the label, and that
        // fill must be the same at each elevation.
        EXPECT_TRUE(test::near(
            image.pixelColor(centre.x(), card->y() + 2), Theme::card().color(Appearance::light), 1));
        // The layer that paints the shadow must have received the elevation given to wrap().
        EXPECT_EQ(card->outerLayer()->shadow(), PaperCard::shadowFor(elevation));
    }
}

// A card rises and settles over the kit's standard time on the kit's clock, eased out (more than
// half way at the half time), from wherever its shadow is when the pointer turns back; with
// reduced motion it changes at once.
TEST(PaperCardTest, RisesAndSettlesOnTheKitsClock)
{
    const OuterLayer::Shadow resting = PaperCard::shadowFor(PaperCard::Elevation::resting);
    const OuterLayer::Shadow plimmed = PaperCard::shadowFor(PaperCard::Elevation::plimmed);
    test::KitClock time;
    KitWindow window;
    auto* card = PaperCard::wrap(
        new QLabel(QStringLiteral("content")), Theme::cardRadius, Theme::card(), PaperCard::Elevation::resting);
    window.add(card);
    window.showAt(300);

    card->animateElevation(PaperCard::Elevation::plimmed, time.motion);
    // The elevation reports the target at once, while the shadow is still on its way there.
    EXPECT_EQ(card->elevation(), PaperCard::Elevation::plimmed);
    EXPECT_EQ(card->currentShadow(), resting) << "the rise starts where the card rests";
    EXPECT_TRUE(card->isMoving());
    time.advance(KitMotion::standardDuration / 2);
    const OuterLayer::Shadow halfway = card->currentShadow();
    // The blur goes from 2 to 10, so an even pace would give 6 at half time. Easing out must give
    // more than 6, yet less than 10.
    EXPECT_GT(halfway.blur, (resting.blur + plimmed.blur) / 2) << "an ease-out covers most of the way early";
    EXPECT_LT(halfway.blur, plimmed.blur);
    EXPECT_GT(halfway.offset.y(), resting.offset.y());
    const QImage rising = window.grab().toImage();

    // Turned back midway: it settles from the shadow it shows, not from the raised one.
    card->animateElevation(PaperCard::Elevation::resting, time.motion);
    // No time has passed since the turn, so the shadow must not have moved. Starting from the
    // plimmed one would make it jump.
    EXPECT_EQ(card->currentShadow(), halfway);
    // The extra 0.05 s makes sure that the last frame has run and the movement has ended.
    time.advance(KitMotion::standardDuration + 0.05);
    EXPECT_FALSE(card->isMoving());
    EXPECT_EQ(card->currentShadow(), resting);
    // The card and the layer that paints the shadow each report one, and after the movement they
    // have to agree.
    EXPECT_EQ(card->outerLayer()->shadow(), resting);

    card->animateElevation(PaperCard::Elevation::plimmed, time.motion);
    time.advance(KitMotion::standardDuration + 0.05);
    EXPECT_EQ(card->currentShadow(), plimmed);
    const QImage raised = window.grab().toImage();
    // The shadow below the card darkens as it rises.
    const QRect frame = card->geometry();
    const QPoint below(frame.center().x(), frame.bottom() + 6);
    // Compares the full shadow with the picture taken at half time. Equal values pass, since whole
    // lightness steps can hide a small difference.
    EXPECT_LE(raised.pixelColor(below).lightness(), rising.pixelColor(below).lightness());
    test::saveForReview(raised, QStringLiteral("paper-card-raised"));

    // The preference is changed after earlier animations on the same card, so this also shows that
    // it isn't fixed when the card is made.
    time.preferences.reduceMotion = true;
    card->animateElevation(PaperCard::Elevation::resting, time.motion);
    EXPECT_FALSE(card->isMoving());
    EXPECT_EQ(card->currentShadow(), resting) << "reduced motion changes at once";
}

TEST(PaperCardTest, BlendMixesColourBlurAndOffset)
{
    const OuterLayer::Shadow from { ThemeColor { Rgba { 0, 100, 200, 0.2 }, Rgba { 10, 10, 10, 0.4 } }, 2, QPointF(0, 1) };
    const OuterLayer::Shadow to { ThemeColor { Rgba { 100, 0, 200, 0.6 }, Rgba { 30, 50, 10, 0.8 } }, 10, QPointF(4, 5) };
    // Both ends have to come back exactly, so that a finished movement equals the shadow of its
    // elevation.
    EXPECT_EQ(PaperCard::blend(from, to, 0), from);
    EXPECT_EQ(PaperCard::blend(from, to, 1), to);
    const OuterLayer::Shadow half = PaperCard::blend(from, to, 0.5);
    // Each channel is mixed by itself: red goes from 0 to 100 and gives 50, and alpha from 0.2 to
    // 0.6 gives 0.4.
    EXPECT_EQ(half.color.light.red, 50);
    EXPECT_EQ(half.color.light.green, 50);
    EXPECT_EQ(half.color.light.blue, 200);
    EXPECT_NEAR(half.color.light.alpha, 0.4, 1e-9);
    // The dark variant is mixed from its own pair of values, here 10 and 50, so a blend stays
    // correct in either look.
    EXPECT_EQ(half.color.dark.green, 30);
    EXPECT_NEAR(half.color.dark.alpha, 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(half.blur, 6);
    // The offset is mixed per axis: x between 0 and 4, y between 1 and 5.
    EXPECT_EQ(half.offset, QPointF(2, 3));
    EXPECT_EQ(PaperCard::blend(from, to, 1.5), to) << "progress past the end stays at the end";
}

TEST(PaperCardTest, ShadowReachesPastContainersThatDrawNothing)
{
    // A card in a row of a group of a page: its shadow lives in the page (the first ancestor that
    // draws), so the row's and the group's edges do not cut it off.
    KitWindow window;
    auto* card = PaperCard::wrap(
        new QLabel(QStringLiteral("card")), Theme::cardRadius, Theme::card(), PaperCard::Elevation::plimmed);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(card);
    auto* group = new SettingsGroup(QStringLiteral("Group"), std::nullopt, row);
    window.add(group);
    window.showAt(300);

    const OuterLayer* layer = card->outerLayer();
    ASSERT_NE(layer, nullptr);
    // The layer is a child of the window, not of the card, because Qt clips a child to its
    // parent's area.
    EXPECT_EQ(layer->parentWidget(), &window);
    EXPECT_TRUE(layer->isVisible());
    const QRect cardInWindow(card->mapTo(&window, QPoint(0, 0)), card->size());
    const int room = int(layer->margin());
    // The layer covers the card and the same margin on each side, in window coordinates.
    EXPECT_EQ(layer->geometry(), cardInWindow.adjusted(-room, -room, room, room));
    EXPECT_GE(room, 16); // blur 10 spreads 16, and the shadow is 5 lower

    // The shadow shows below the card, outside the group.
    const QImage image = window.grab().toImage();
    const QColor below = image.pixelColor(cardInWindow.center().x(), cardInWindow.bottom() + 4);
    EXPECT_LT(below.lightness(), paletteFor(Appearance::light).color(QPalette::Window).lightness() - 3);

    // It follows the card when the layout moves it, and hides with it.
    window.resize(360, window.height() + 40);
    // Activating the layout moves the card right away, and the layer has to follow in the same
    // step, as no events are processed before the check.
    window.column()->activate();
    EXPECT_EQ(layer->geometry(),
        QRect(card->mapTo(&window, QPoint(0, 0)), card->size()).adjusted(-room, -room, room, room));
    // The group is hidden, not the card. The layer isn't among the group's descendants, so Qt
    // doesn't hide it along with them; it has to track the card's visibility itself.
    group->hide();
    EXPECT_FALSE(layer->isVisible());
    group->show();
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(isHiddenFromAccessibility(*layer));
    // The layer reaches beyond the card over its neighbours, so it must let their clicks through.
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
} // namespace plim
