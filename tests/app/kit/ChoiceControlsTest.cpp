// The interactive pieces: choice tiles, segmented chips, the paper button and the preview stage,
// with their looks by state, their keyboard use and what assistive technologies read.
#include "KitTestSupport.h"

#include "app/foundation/KeycapView.h"
#include "app/foundation/Theme.h"
#include "app/kit/ChoiceTile.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/kit/PreviewStage.h"
#include "app/kit/SegmentedChip.h"
#include "app/kit/SegmentedChips.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace plim {
namespace {

using test::KitClock;
using test::KitWindow;

// Qt's accessibility cache owns the returned interface, so a test must not delete it. It reads the
// widget afresh on each call, so a test can keep one pointer, change the widget and read the new
// state through it.
QAccessibleInterface* accessibleOf(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// One row of the look table. Colours are held as pointers to theme colours, not as resolved
// values, so that the same row can be checked in both appearances. They point at what the Theme
// functions return by reference and must stay valid until the tests run.
struct TileLookCase {
    std::string name;
    ChoiceTile::Role role;
    bool on;
    bool hovering;
    const ThemeColor* fill;
    double blur;
    double offset;
    const ThemeColor* border;
    double borderWidth;
    const ThemeColor* indicator;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failure would print the row as raw bytes.
void PrintTo(const TileLookCase& value, std::ostream* out)
{
    *out << value.name;
}

class ChoiceTileLookTest : public testing::TestWithParam<TileLookCase> { };

TEST_P(ChoiceTileLookTest, ByState)
{
    const TileLookCase& c = GetParam();
    for (const Appearance appearance : { Appearance::light, Appearance::dark }) {
        // lookFor needs no tile, only the state passed to it, so the whole table runs without
        // building a widget.
        const ChoiceTile::Look look = ChoiceTile::lookFor(c.role, c.on, c.hovering, appearance);
        EXPECT_EQ(look.fill, c.fill->color(appearance));
        EXPECT_EQ(look.shadowBlur, c.blur);
        EXPECT_EQ(look.shadowOffset, c.offset);
        EXPECT_EQ(look.border, c.border->color(appearance));
        EXPECT_EQ(look.borderWidth, c.borderWidth);
        EXPECT_EQ(look.indicator, c.indicator->color(appearance));
        // The table has no column for this: whether the indicator is filled must follow the on
        // state alone, whatever the role or hover.
        EXPECT_EQ(look.indicatorFilled, c.on);
    }
}

using Role = ChoiceTile::Role;

// The lambda at the end makes each row's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ChoiceTileLookTest,
    testing::Values(
        // A chosen radio is washed in the accent and casts no shadow.
        TileLookCase { "RadioOn", Role::radio, true, false, &Theme::accentSoft(), 0, 0, &Theme::accent(), 1.5,
            &Theme::accent() },
        // A ticked checkbox keeps the card and its shadow; only border and indicator change.
        TileLookCase { "CheckboxOn", Role::checkbox, true, false, &Theme::card(), 2, 1, &Theme::accent(), 1.5,
            &Theme::accent() },
        TileLookCase { "RadioOnHoveredIsUnchanged", Role::radio, true, true, &Theme::accentSoft(), 0, 0,
            &Theme::accent(), 1.5, &Theme::accent() },
        TileLookCase { "OffOutside", Role::radio, false, false, &Theme::card(), 2, 1, &Theme::line(), 1,
            &Theme::inkTertiary() },
        TileLookCase { "OffHovered", Role::checkbox, false, true, &Theme::card(), 2, 1, &Theme::inkTertiary(),
            1, &Theme::inkTertiary() }),
    [](const testing::TestParamInfo<TileLookCase>& info) { return info.param.name; });

// Sample art for a tile: two keycaps in a row without margins. The layout sits on the art, so
// adding the keycaps makes them its children. The art itself is returned without a parent, so the
// receiver has to take it over.
QWidget* keycaps()
{
    auto* art = new QWidget;
    auto* row = new QHBoxLayout(art);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new KeycapView(QStringLiteral("Alt")));
    row->addWidget(new KeycapView(QStringLiteral("C")));
    return art;
}

TEST(ChoiceTileTest, ReadAsOneRadioOrCheckboxElement)
{
    // With a detail, the name read aloud is the title and the detail joined by a comma. A radio
    // leaves the value empty and tells its state through checked and selected, while a checkbox
    // also gives it as the text On or Off.
    ChoiceTile control(QStringLiteral("Control"), QStringLiteral("Alt stays free everywhere."), Role::radio,
        true, nullptr, keycaps());
    QAccessibleInterface* radio = accessibleOf(&control);
    EXPECT_EQ(radio->role(), QAccessible::RadioButton);
    EXPECT_EQ(radio->text(QAccessible::Name), QStringLiteral("Control, Alt stays free everywhere."));
    EXPECT_EQ(radio->text(QAccessible::Value), QString());
    EXPECT_TRUE(radio->state().checked);
    EXPECT_TRUE(radio->state().selected);
    // Uses the interface fetched before the change, so this also proves that the state is not a
    // snapshot from the time of the query.
    control.setOn(false);
    EXPECT_FALSE(radio->state().checked);
    EXPECT_FALSE(radio->state().selected);

    // Without a detail the name must be the bare title, with no comma left at its end.
    ChoiceTile mouse(QStringLiteral("Mouse"), std::nullopt, Role::checkbox, false, nullptr, nullptr);
    QAccessibleInterface* checkbox = accessibleOf(&mouse);
    EXPECT_EQ(checkbox->role(), QAccessible::CheckBox);
    EXPECT_EQ(checkbox->text(QAccessible::Name), QStringLiteral("Mouse"));
    EXPECT_EQ(checkbox->text(QAccessible::Value), QStringLiteral("Off"));
    EXPECT_FALSE(checkbox->state().selected);
    mouse.setOn(true);
    EXPECT_EQ(checkbox->text(QAccessible::Value), QStringLiteral("On"));
    EXPECT_TRUE(checkbox->state().checked);
    // The art and the labels are not read apart from the tile, nor do they take the pointer.
    EXPECT_EQ(checkbox->childCount(), 0);
    EXPECT_EQ(accessibleOf(&control)->childCount(), 0);
    // findChildren searches the whole tree below the tile, so nested widgets are held to the rule
    // as well. One that took the pointer would leave a dead spot where a click misses the tile.
    for (QWidget* child : mouse.findChildren<QWidget*>()) {
        EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents))
            << child->metaObject()->className();
    }
}

// Counts runs of the action instead of watching the tile's state, because a click only calls the
// action and leaves isOn as it was. The count goes 1, 2 and then stays at 2 for the click in the
// cut corner.
TEST(ChoiceTileTest, ClickAnywhereOnTheRoundedShapeRunsTheActionOnce)
{
    KitWindow window;
    int runs = 0;
    auto* tile = new ChoiceTile(
        QStringLiteral("Option"), std::nullopt, Role::radio, false, [&] { ++runs; }, keycaps());
    window.add(tile);
    window.showAt(300);

    test::clickAt(*tile, tile->rect().center());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(tile->isOn()) << "the caller decides, the tile does not toggle itself";
    test::clickAt(*tile, QPoint(2, tile->height() / 2)); // padding counts
    EXPECT_EQ(runs, 2);
    // This point is inside the widget's rectangle, so a plain rectangle test would accept it. The
    // count staying at 2 shows that the hit area follows the rounded shape.
    test::clickAt(*tile, QPoint(0, 0)); // outside the rounded corner
    EXPECT_EQ(runs, 2);
    // The pointer passes through the art to the tile.
    EXPECT_EQ(window.childAt(tile->mapTo(&window, tile->art()->geometry().center())), tile);
}

// The group is wrapped around in both directions with three tiles, 0 to 2. Nothing but their
// common parent ties them together here, and an arrow both runs the next tile's action and moves
// the focus to it.
TEST(ChoiceTileTest, SpaceAndEnterChooseArrowsMoveThroughARadioGroup)
{
    KitWindow window;
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    int chosen = 0;
    std::vector<ChoiceTile*> tiles;
    for (int i = 0; i < 3; ++i) {
        // The action captures the vector by reference, since it is still being filled when the
        // first tiles are made, but its own index by value. By the time a key runs an action, all
        // three tiles are in the vector.
        tiles.push_back(new ChoiceTile(
            QStringLiteral("Option %1").arg(i), std::nullopt, Role::radio, i == 0,
            [&chosen, &tiles, i] {
                chosen = i;
                // Keeping just one radio on is the caller's work. Choosing 2, for example, sets
                // tiles 0 and 1 off and tile 2 on.
                for (std::size_t j = 0; j < tiles.size(); ++j) {
                    tiles[j]->setOn(int(j) == i);
                }
            },
            nullptr));
        layout->addWidget(tiles.back());
    }
    window.add(row);
    window.showAt(600);
    for (ChoiceTile* tile : tiles) {
        // Every tile is a tab stop, whether it is on or not, unlike the chips below, where only
        // the selected one is. TabFocus also means that a click does not take the focus.
        EXPECT_EQ(tile->focusPolicy(), Qt::TabFocus);
    }

    test::sendKey(*tiles[2], Qt::Key_Space);
    EXPECT_EQ(chosen, 2);
    test::sendKey(*tiles[1], Qt::Key_Return);
    EXPECT_EQ(chosen, 1);

    test::sendKey(*tiles[1], Qt::Key_Right);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(window.focusWidget(), tiles[2]);
    test::sendKey(*tiles[2], Qt::Key_Right); // wraps around
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(window.focusWidget(), tiles[0]);
    // Up goes backwards, so from the first tile it wraps to the last: 0 to 2.
    test::sendKey(*tiles[0], Qt::Key_Up);
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(tiles[2]->isOn());
    EXPECT_FALSE(tiles[0]->isOn());

    // A disabled tile is passed over.
    tiles[0]->setEnabled(false);
    // Going right from 2 would wrap to 0. As that tile is disabled the search goes on to 1.
    test::sendKey(*tiles[2], Qt::Key_Right);
    EXPECT_EQ(chosen, 1);
}

// Checkboxes are independent of each other, so an arrow must not choose anything. Key_Enter is the
// keypad's key, which Qt keeps apart from the Key_Return used in the radio test.
TEST(ChoiceTileTest, CheckboxIgnoresArrows)
{
    int runs = 0;
    ChoiceTile tile(
        QStringLiteral("Trackpad"), std::nullopt, Role::checkbox, false, [&] { ++runs; }, nullptr);
    test::sendKey(tile, Qt::Key_Right);
    EXPECT_EQ(runs, 0);
    test::sendKey(tile, Qt::Key_Enter);
    EXPECT_EQ(runs, 1);
}

TEST(ChoiceTileTest, HoverChangesOnlyTheBorderOfATileThatIsOff)
{
    ChoiceTile off(QStringLiteral("Off"), std::nullopt, Role::radio, false, nullptr, nullptr);
    ChoiceTile on(QStringLiteral("On"), std::nullopt, Role::radio, true, nullptr, nullptr);
    for (ChoiceTile* tile : { &off, &on }) {
        // The look before the pointer arrives is the reference for both comparisons: the fill
        // while hovering, and the whole look once the pointer has left.
        const ChoiceTile::Look outside = tile->look();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent delivers at once, so the hover state can be read on the next line without
        // running the event loop.
        QApplication::sendEvent(tile, &enter);
        EXPECT_TRUE(tile->isHovering());
        const ChoiceTile::Look inside = tile->look();
        EXPECT_EQ(inside.fill, outside.fill);
        // One line states both expectations: the border must differ for the tile that is off and
        // must be the same for the one that is on.
        EXPECT_EQ(inside.border != outside.border, tile == &off);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tile, &leave);
        EXPECT_FALSE(tile->isHovering());
        EXPECT_EQ(tile->look(), outside);
    }
}

// Dimming works in two ways that must agree: the art gets an opacity effect, while the title and
// detail labels carry an opacity of their own.
TEST(ChoiceTileTest, DisabledTileIsDrawnAtSixTenths)
{
    KitWindow window;
    auto* tile = new ChoiceTile(
        QStringLiteral("Option"), QStringLiteral("detail"), Role::checkbox, true, nullptr, keycaps());
    window.add(tile);
    window.showAt(300);
    tile->setEnabled(false);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(tile->art()->graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->opacity(), 0.6);
    EXPECT_EQ(tile->titleLabel()->opacity(), 0.6);
    EXPECT_EQ(tile->detailLabel()->opacity(), 0.6);
    // An exact comparison works because QColor stores alpha in 16 bits and 0.6 × 65535 is 39321
    // without a remainder.
    EXPECT_EQ(tile->titleLabel()->resolvedColor().alphaF(), 0.6f);
    tile->setEnabled(true);
    // Enabling removes the effect altogether instead of setting it to 1. The pointer in dim is no
    // longer valid from here on.
    EXPECT_EQ(tile->art()->graphicsEffect(), nullptr);
    EXPECT_EQ(tile->titleLabel()->opacity(), 1);
}

TEST(ChoiceTileTest, TheShadowLeavesWithTheWashAndTheFocusRingFollowsTheFocus)
{
    KitWindow window;
    auto* tile = new ChoiceTile(QStringLiteral("Option"), std::nullopt, Role::radio, false, nullptr, nullptr);
    window.add(tile);
    window.showAt(300);
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(tile->outerLayer()->shadow().has_value());
    EXPECT_EQ(tile->outerLayer()->shadow()->blur, 2);
    tile->setOn(true);
    // A radio that is on has blur 0 in its look, and the layer must then hold no shadow at all,
    // not one of zero size.
    EXPECT_FALSE(tile->outerLayer()->shadow().has_value());
    // Showing the window may already have focused the tile, so the focus is cleared to start from
    // a known state. The focus events are then sent by hand, so the test does not depend on the
    // desktop activating the window.
    tile->clearFocus();
    EXPECT_FALSE(tile->outerLayer()->showsFocusRing());
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(tile, &in);
    EXPECT_TRUE(tile->outerLayer()->showsFocusRing());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(tile, &out);
    EXPECT_FALSE(tile->outerLayer()->showsFocusRing());
}

enum class Speed { slow, medium, fast };

// A bar of three chips bound to selected, with writes counting how often the binding is set. The
// clock is declared before the window so that it is destroyed after it. The binding captures this,
// so the fixture must not be copied or moved.
struct ChipsFixture {
    KitClock time;
    KitWindow window;
    int selected = 0;
    int writes = 0;
    SegmentedChips* chips = nullptr;

    ChipsFixture()
    {
        chips = new SegmentedChips(
            { QStringLiteral("Context"), QStringLiteral("Plain"), QStringLiteral("Both") },
            Binding<int> { [this] { return selected; },
                [this](int index) {
                    ++writes;
                    selected = index;
                } },
            QStringLiteral("Output"), time.motion);
        window.add(chips, Qt::AlignLeft);
        window.showAt(600);
    }
    // A chip's geometry is relative to its parent, which makes it directly comparable with
    // raisedRect. It is converted to QRectF because that rectangle takes fractional positions
    // while it slides.
    QRectF chipRect(int index) const { return QRectF(chips->chips()[std::size_t(index)]->geometry()); }
};

// Follows one slide on the simulated clock. The selection is written at the click, before any time
// passes, and only the background lags behind it.
TEST(SegmentedChipsTest, SelectedBackgroundSlidesToTheChosenChip)
{
    ChipsFixture f;
    EXPECT_EQ(f.chips->raisedRect(), f.chipRect(0));
    f.chips->chips()[2]->click();
    EXPECT_EQ(f.selected, 2);
    EXPECT_EQ(f.writes, 1);
    const QRectF start = f.chips->raisedRect();
    EXPECT_TRUE(f.chips->isSliding());

    // After 0.09 s the background must be strictly between the two chips. The next step brings the
    // total to 0.19 s, by which time the slide has to be over.
    f.time.advance(0.09);
    const QRectF middle = f.chips->raisedRect();
    EXPECT_GT(middle.x(), start.x());
    EXPECT_LT(middle.x(), f.chipRect(2).x());

    f.time.advance(0.1);
    EXPECT_FALSE(f.chips->isSliding());
    EXPECT_EQ(f.chips->raisedRect(), f.chipRect(2));
    EXPECT_TRUE(f.chips->chips()[2]->isSelected());
    EXPECT_FALSE(f.chips->chips()[0]->isSelected());

    // Clicking the selected chip writes the same value again; nothing moves.
    f.chips->chips()[2]->click();
    EXPECT_EQ(f.writes, 2);
    EXPECT_FALSE(f.chips->isSliding());
}

TEST(SegmentedChipsTest, ReduceMotionJumps)
{
    ChipsFixture f;
    // Set after the chips were built, so the preference must be read at the time of the change and
    // not stored at construction.
    f.time.preferences.reduceMotion = true;
    f.chips->chips()[1]->click();
    EXPECT_FALSE(f.chips->isSliding());
    EXPECT_EQ(f.chips->raisedRect(), f.chipRect(1));
    // Nothing may be left waiting in the scheduler: the jump is made without an animation, not
    // with a very short one.
    EXPECT_EQ(f.time.scheduler.pendingCount(), 0U);
}

// The bar is a single tab stop, and that stop moves with the selection. If a newly chosen chip
// kept NoFocus, tabbing back would no longer reach it.
TEST(SegmentedChipsTest, KeyboardReachesTheSelectedChipAndArrowsChoose)
{
    ChipsFixture f;
    const auto& chips = f.chips->chips();
    EXPECT_EQ(chips[0]->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(chips[1]->focusPolicy(), Qt::NoFocus);

    test::sendKey(*chips[0], Qt::Key_Right);
    EXPECT_EQ(f.selected, 1);
    EXPECT_EQ(f.window.focusWidget(), chips[1]);
    EXPECT_EQ(chips[1]->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(chips[0]->focusPolicy(), Qt::NoFocus);
    // Left goes from 1 to 0, and the second Left wraps from 0 to 2. Space and Enter, further down,
    // choose the chip that receives the key, not the neighbour of the selected one.
    test::sendKey(*chips[1], Qt::Key_Left);
    test::sendKey(*chips[0], Qt::Key_Left); // wraps around
    EXPECT_EQ(f.selected, 2);
    test::sendKey(*chips[0], Qt::Key_Space);
    EXPECT_EQ(f.selected, 0);
    test::sendKey(*chips[1], Qt::Key_Enter);
    EXPECT_EQ(f.selected, 1);
}

// The window is much wider than the bar, so a bar that stretched would fail here. The expected
// width is the padding at both ends, the three chips and the two gaps between them.
TEST(SegmentedChipsTest, NeverWiderThanItsChipsAndReadAsAGroupOfRadios)
{
    ChipsFixture f;
    EXPECT_EQ(f.chips->size(), f.chips->sizeHint());
    int width = 2 * SegmentedChips::padding;
    for (const SegmentedChip* chip : f.chips->chips()) {
        width += chip->width();
        EXPECT_EQ(chip->height(), 24);
    }
    width += SegmentedChips::chipSpacing * int(f.chips->chips().size() - 1);
    EXPECT_EQ(f.chips->width(), width);

    QAccessibleInterface* bar = accessibleOf(f.chips);
    EXPECT_EQ(bar->role(), QAccessible::Grouping);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Output"));
    QAccessibleInterface* plain = accessibleOf(f.chips->chips()[1]);
    EXPECT_EQ(plain->role(), QAccessible::RadioButton);
    EXPECT_EQ(plain->text(QAccessible::Name), QStringLiteral("Plain"));
    EXPECT_FALSE(plain->state().selected);
    EXPECT_TRUE(accessibleOf(f.chips->chips()[0])->state().selected);
    // Pressing through the accessibility interface must take the same path as a click: it writes
    // through the binding, and the chip then reports itself selected.
    plain->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.selected, 1);
    EXPECT_TRUE(plain->state().selected);
}

// Each size's chips: as high as the size says, and as wide as the label in its font with the
// size's padding either side.
TEST(SegmentedChipsTest, ChipsTakeTheMeasuresOfTheirSize)
{
    struct Case {
        SegmentedChip::Size size;
        int height;
        int padding;
        ThemeFont selectedFont;
    };
    const Case cases[] = {
        { SegmentedChip::Size::regular, 24, 11, ThemeFont { 12, ThemeFont::Weight::semibold } },
        { SegmentedChip::Size::small, 20, 9, ThemeFont { 11.5, ThemeFont::Weight::medium } },
    };
    for (const Case& c : cases) {
        KitClock time;
        int selected = 0;
        // The binding reads and writes the local variable, so that variable and the clock are
        // declared before the chips and outlive them.
        SegmentedChips chips({ QStringLiteral("Preview"), QStringLiteral("Exact text") }, Binding<int>::to(selected),
            QStringLiteral("Preview or exact text"), time.motion, nullptr, c.size);
        // These chips are never shown in a window, so this gives the bar the size its contents ask
        // for before anything is measured.
        chips.adjustSize();
        // The selection is 0, so the first chip is drawn in the selected font, which is the one
        // the width is computed from.
        const SegmentedChip* chosen = chips.chips().front();
        EXPECT_EQ(chosen->height(), c.height);
        EXPECT_EQ(chips.height(), c.height + 2 * SegmentedChips::padding);
        const double label = QFontMetricsF(c.selectedFont.font()).horizontalAdvance(chosen->text());
        // Padding counts on both sides and the sum is rounded up so that the label is not cut. A
        // regular chip with a label 40.3 wide gives 40.3 + 22 = 62.3, so 63.
        EXPECT_EQ(chosen->width(), int(std::ceil(label + 2 * c.padding))) << int(c.size);
    }
}

TEST(SegmentedChipsTest, TypedOptionsFindTheirSelection)
{
    KitClock time;
    Speed speed = Speed::medium;
    // The chips are made without a parent, so the unique_ptr deletes them. A chip's index is its
    // option's place in the list: medium is found at 1, and clicking chip 2 writes fast back to
    // the variable.
    std::unique_ptr<SegmentedChips> chips(SegmentedChips::make<Speed>(
        { Speed::slow, Speed::medium, Speed::fast }, Binding<Speed>::to(speed),
        [](const Speed& value) {
            return value == Speed::slow  ? QStringLiteral("Slow")
                : value == Speed::medium ? QStringLiteral("Medium")
                                         : QStringLiteral("Fast");
        },
        QStringLiteral("Speed"), time.motion));
    EXPECT_EQ(chips->selectedIndex(), 1);
    EXPECT_EQ(chips->chips()[2]->text(), QStringLiteral("Fast"));
    chips->chips()[2]->click();
    EXPECT_EQ(speed, Speed::fast);
}

// One row of the button table. The cut comes last with a default, so that rows for paper buttons
// can leave it out.
struct ButtonCase {
    std::string name;
    PaperButtonStyle::Prominence prominence;
    PaperButtonStyle::Role role;
    const ThemeColor* fill;
    const ThemeColor* border; // null: none
    const ThemeColor* title;
    ThemeFont::Weight weight;
    PaperButtonStyle::Cut cut = PaperButtonStyle::Cut::paper;
};

void PrintTo(const ButtonCase& value, std::ostream* out)
{
    *out << value.name;
}

class PaperButtonStyleTest : public testing::TestWithParam<ButtonCase> { };

TEST_P(PaperButtonStyleTest, LookByKind)
{
    const ButtonCase& c = GetParam();
    for (const Appearance appearance : { Appearance::light, Appearance::dark }) {
        const PaperButtonStyle style { c.prominence, c.cut };
        // The two flags are pressed and enabled, in that order. This is the look at rest, against
        // which the pressed look is compared.
        const PaperButtonStyle::Look look = style.look(c.role, false, true, appearance);
        EXPECT_EQ(look.fill, c.fill->color(appearance));
        EXPECT_EQ(look.border, c.border ? std::optional(c.border->color(appearance)) : std::nullopt);
        EXPECT_EQ(look.title, c.title->color(appearance));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(look.font, (ThemeFont { 12, c.weight }));
        EXPECT_EQ(look.opacity, 1);

        // A paper button darkens while pressed; a guide button fades to 0.8 instead.
        const PaperButtonStyle::Look pressed = style.look(c.role, true, true, appearance);
        if (c.cut == PaperButtonStyle::Cut::guide) {
            EXPECT_EQ(pressed.fill, look.fill);
            EXPECT_EQ(pressed.opacity, 0.8);
        } else {
            EXPECT_EQ(pressed.fill, PaperButtonStyle::darkened(look.fill));
            // Lightness is a whole number, so being below the old value plus one means not
            // lighter. Equality has to pass, since a fill that is already black cannot get darker.
            EXPECT_LT(pressed.fill.lightness(), look.fill.lightness() + 1);
            EXPECT_EQ(pressed.opacity, 1);
        }
        // Disabled buttons fade to the same opacity in both cuts, so this stands outside the
        // branch.
        EXPECT_EQ(style.look(c.role, false, false, appearance).opacity, 0.45);
    }
}

using Prominence = PaperButtonStyle::Prominence;
using ButtonRole = PaperButtonStyle::Role;

// The destructive role changes only the title, and only on an ordinary button. The guide cut
// differs at rest in its quiet fill, which is the card instead of the well.
INSTANTIATE_TEST_SUITE_P(Table, PaperButtonStyleTest,
    testing::Values(ButtonCase { "Ordinary", Prominence::ordinary, ButtonRole::normal, &Theme::well(),
                        &Theme::line(), &Theme::ink(), ThemeFont::Weight::medium },
        ButtonCase { "OrdinaryDestructive", Prominence::ordinary, ButtonRole::destructive, &Theme::well(),
            &Theme::line(), &Theme::danger(), ThemeFont::Weight::medium },
        ButtonCase { "Prominent", Prominence::prominent, ButtonRole::normal, &Theme::accent(), nullptr,
            &Theme::onAccent(), ThemeFont::Weight::semibold },
        // Destructive on the accent keeps the on-accent title, not red.
        ButtonCase { "ProminentDestructive", Prominence::prominent, ButtonRole::destructive, &Theme::accent(),
            nullptr, &Theme::onAccent(), ThemeFont::Weight::semibold },
        ButtonCase { "GuideQuiet", Prominence::ordinary, ButtonRole::normal, &Theme::card(), &Theme::line(),
            &Theme::ink(), ThemeFont::Weight::medium, PaperButtonStyle::Cut::guide },
        ButtonCase { "GuideFilled", Prominence::prominent, ButtonRole::normal, &Theme::accent(), nullptr,
            &Theme::onAccent(), ThemeFont::Weight::semibold, PaperButtonStyle::Cut::guide }),
    [](const testing::TestParamInfo<ButtonCase>& info) { return info.param.name; });

// The amount is subtracted, not multiplied: 0.5 becomes 0.45, where scaling would give 0.475. A
// component stops at zero, as 0.02 does, and alpha keeps its 0.4.
TEST(PaperButtonStyleTest, DarkeningTakesAFiveHundredthOffEachComponent)
{
    EXPECT_EQ(PaperButtonStyle::darkened(QColor::fromRgbF(0.5f, 0.02f, 1, 0.4f)),
        QColor::fromRgbF(0.45f, 0, 0.95f, 0.4f));
}

TEST(PaperButtonTest, SizedByItsLabelAndPressedByKeys)
{
    KitWindow window;
    int clicks = 0;
    auto* button = new PaperButton(QStringLiteral("Open Settings"), Prominence::prominent);
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.add(button, Qt::AlignLeft);
    window.showAt(400);
    const QFontMetricsF metrics(ThemeFont { 12, ThemeFont::Weight::semibold }.font());
    // The label's width plus 22 in all, rounded up: a label 80.2 wide gives 102.2, so 103. The
    // left alignment above lets the button keep this width in a wider window.
    EXPECT_EQ(button->width(), int(std::ceil(metrics.horizontalAdvance(button->text()) + 22)));
    EXPECT_EQ(button->height(), 26);
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);

    test::sendKey(*button, Qt::Key_Space);
    // A plain QPushButton answers Return only as a default or auto-default button, so Return is
    // checked as well as Space.
    test::sendKey(*button, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
    QAccessibleInterface* accessible = accessibleOf(button);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Open Settings"));
}

struct StageCase {
    QSizeF size;
    std::vector<QPointF> dots;
};

// Centres lie at 7, 21, 35 and so on in both directions, listed row by row. A centre must be
// strictly inside the size: 30 by 20 has x 7 and 21 but only y 7, and a side of exactly 7 leaves
// no dots. At 22 the dot at 21 still counts, though it is close to the edge.
TEST(PreviewStageTest, DotsEveryFourteenPointsFromSeven)
{
    const std::vector<StageCase> cases {
        { { 30, 20 }, { { 7, 7 }, { 21, 7 } } },
        { { 28, 10 }, { { 7, 7 }, { 21, 7 } } },
        { { 30, 7 }, {} },
        { { 7, 30 }, {} },
        { { 22, 22 }, { { 7, 7 }, { 21, 7 }, { 7, 21 }, { 21, 21 } } },
    };
    for (const StageCase& c : cases) {
        EXPECT_EQ(PreviewStage::dotCentres(c.size), c.dots) << c.size.width() << "x" << c.size.height();
    }
}

TEST(PreviewStageTest, FullWidthAtLeastItsHeightContentTopLeading)
{
    KitWindow window(Appearance::light, 0);
    auto* content = new QLabel(QStringLiteral("preview"));
    auto* tall = new PreviewStage(120.0, content);
    // Without a given height the stage takes the height of its content, while the stage above
    // stays at 120 around a shorter label.
    auto* fitted = new PreviewStage(std::nullopt, new QLabel(QStringLiteral("fits")));
    window.add(tall);
    window.add(fitted);
    window.showAt(400);
    EXPECT_EQ(tall->width(), 400);
    EXPECT_EQ(tall->height(), 120);
    EXPECT_EQ(content->pos(), QPoint(0, 0));
    // The content keeps its preferred size in the top left corner and is not stretched to fill the
    // stage.
    EXPECT_EQ(content->size(), content->sizeHint());
    EXPECT_EQ(fitted->height(), fitted->content()->sizeHint().height());
    // The stage's corners are cut: the content cannot draw there either.
    EXPECT_FALSE(tall->mask().contains(QPoint(0, 0)));
    // An empty mask would pass the corner check too, so a point inside has to be part of the
    // region.
    EXPECT_TRUE(tall->mask().contains(QPoint(10, 10)));
}

} // namespace
} // namespace plim
