// The settings kit's page structure: pane headers and their fade-and-rise, groups, cards with
// their dividers, rows and their heights, and the toggle row's switch.
#include "KitTestSupport.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/kit/CardDivider.h"
#include "app/kit/KitHeading.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/SettingsCard.h"
#include "app/kit/SettingsGroup.h"
#include "app/kit/SettingsPane.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"

#include <QAccessible>
#include <QComboBox>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace plim {
namespace {

using test::KitClock;
using test::KitWindow;

// Returns a widget without a parent, so the caller has to pass it to something that takes it over.
// The fixed size keeps a layout from stretching or shrinking it, which lets the tests work out
// heights from the numbers given here.
QWidget* box(int width, int height)
{
    auto* widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

// Qt keeps the returned interface in its own cache, so callers must not delete it.
QAccessibleInterface* accessibleOfWidget(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

TEST(SettingsPaneTest, EveryTabHasItsHeaderInTheDesktopsWords)
{
    // The loop runs over the list of tabs instead of naming them, so a tab added to that list
    // without a title or subtitle fails here. The cast puts the tab's number in the failure
    // message.
    for (const SettingsTab tab : allSettingsTabs) {
        EXPECT_FALSE(settingsTabTitle(tab).isEmpty()) << int(tab);
        EXPECT_FALSE(settingsTabSubtitle(tab).isEmpty()) << int(tab);
    }
    EXPECT_EQ(settingsTabTitle(SettingsTab::plimming), QStringLiteral("Plimming"));
    EXPECT_EQ(settingsTabTitle(SettingsTab::keys), QStringLiteral("Aim & Keys"));
    EXPECT_EQ(settingsTabSubtitle(SettingsTab::history),
        QStringLiteral("Everything you copy, kept in a local database on this computer."));
    EXPECT_EQ(settingsTabSubtitle(SettingsTab::about),
        QStringLiteral(
            "The version you're running, help to get started, and how Plim starts with your computer."));
    // Just the opening words are compared, so the rest of this subtitle can be reworded freely.
    // The full text is streamed to show what was there on failure.
    EXPECT_TRUE(settingsTabSubtitle(SettingsTab::comments)
                    .startsWith(QStringLiteral("Press the comment shortcut, then point at anything")))
        << settingsTabSubtitle(SettingsTab::comments).toStdString();
}

TEST(SettingsPaneTest, HeaderIsAHeadingOverAWrappingSubtitle)
{
    KitClock time;
    // Set before the pane is built, so that the content is already at rest when its position is
    // measured below. With motion on it would start 6 pixels lower.
    time.preferences.reduceMotion = true;
    KitWindow window(Appearance::light, 0);
    auto* pane = new SettingsPane(SettingsTab::plimming, time.motion);
    pane->addContent(new SettingsGroup(QStringLiteral("Output"), std::nullopt, box(300, 40)));
    window.add(pane);
    window.showAt(420);
    window.resize(420, 500);
    // Layouts are normally redone later, from the event loop. Activating the column and then
    // processing events settles the geometry before it is read.
    window.column()->activate();
    QApplication::processEvents();

    KitHeading* title = pane->titleLabel();
    EXPECT_EQ(title->text(), QStringLiteral("Plimming"));
    EXPECT_EQ(accessibleOfWidget(title)->role(), QAccessible::Heading);
    EXPECT_EQ(title->font(), Theme::paneTitleFont().font());
    EXPECT_EQ(title->resolvedColor(), Theme::ink().color(Appearance::light));
    // Mapped to the scrolled page and not to the pane itself, so the margins are measured from the
    // page's own corner.
    EXPECT_EQ(title->mapTo(pane->widget(), QPoint(0, 0)),
        QPoint(SettingsPane::sideMargin, SettingsPane::topMargin));

    KitLabel* subtitle = pane->subtitleLabel();
    EXPECT_TRUE(subtitle->wordWrap());
    EXPECT_EQ(subtitle->y(), title->y() + title->height() + SettingsPane::subtitleGap);
    // Taller than one line of its font means at least two lines. Without this check the positions
    // below could pass with a subtitle that never wrapped.
    EXPECT_GT(subtitle->height(), QFontMetrics(subtitle->font()).height())
        << "the subtitle wraps at this width";
    EXPECT_EQ(pane->content()->y(), subtitle->y() + subtitle->height() + SettingsPane::contentGap);
    EXPECT_EQ(pane->content()->x(), SettingsPane::sideMargin);
    EXPECT_EQ(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Plays the entrance on a hand-driven clock: hidden and 6 pixels low before showing, part way
// after 0.09 s, and in place after 0.19 s. No real time passes, so the intermediate values can be
// checked reliably.
TEST(SettingsPaneTest, ContentFadesInAndRisesOnceWhenShown)
{
    KitClock time;
    KitWindow window(Appearance::light, 0);
    auto* pane = new SettingsPane(SettingsTab::history, time.motion);
    pane->addContent(box(200, 40));
    pane->addContent(box(200, 40));
    window.add(pane);
    // Building the pane and adding it to the window must not start the entrance; showing does.
    EXPECT_FALSE(pane->appeared());
    EXPECT_EQ(pane->contentOpacity(), 0);
    EXPECT_EQ(pane->contentOffset(), 6);

    window.showAt(400);
    window.resize(400, 400);
    window.column()->activate();
    QApplication::processEvents();
    EXPECT_TRUE(pane->appeared());
    // Kept to prove that the header stays still while the content below it moves.
    const int titleY = pane->titleLabel()->y();
    // The resting place is worked out from the subtitle, because at this moment the content itself
    // is still displaced by the offset.
    const int restingY
        = pane->subtitleLabel()->y() + pane->subtitleLabel()->height() + SettingsPane::contentGap;
    EXPECT_EQ(pane->content()->y(), restingY + 6);

    time.advance(0.09);
    EXPECT_GT(pane->contentOpacity(), 0.5); // ease-out: more than half way at half time
    EXPECT_LT(pane->contentOpacity(), 1);
    EXPECT_GT(pane->contentOffset(), 0);
    EXPECT_EQ(pane->titleLabel()->y(), titleY);

    // Brings the total to 0.19 s. Half time was 0.09 s, so the entrance ends at 0.18 s and this
    // step goes just past it; the exact comparisons with 1 and 0 rely on that.
    time.advance(0.1);
    EXPECT_EQ(pane->contentOpacity(), 1);
    EXPECT_EQ(pane->contentOffset(), 0);
    EXPECT_EQ(pane->content()->y(), restingY);
    EXPECT_EQ(pane->titleLabel()->y(), titleY);
    EXPECT_EQ(time.scheduler.pendingCount(), 0U) << "no frames once in place";

    // Shown again, the same pane does not play it again.
    pane->hide();
    // If a second show restarted the entrance, the opacity would drop below 1 and a frame would be
    // waiting in the scheduler.
    pane->show();
    EXPECT_EQ(pane->contentOpacity(), 1);
    EXPECT_EQ(time.scheduler.pendingCount(), 0U);
}

TEST(SettingsPaneTest, ReduceMotionShowsTheContentInPlaceFromTheFirstFrame)
{
    KitClock time;
    time.preferences.reduceMotion = true;
    KitWindow window(Appearance::light, 0);
    auto* pane = new SettingsPane(SettingsTab::scrolling, time.motion);
    pane->addContent(box(200, 40));
    window.add(pane);
    // Checked before the window is shown: with reduced motion the content may not be hidden even
    // for one frame, so the end values must hold from the start.
    EXPECT_EQ(pane->contentOpacity(), 1);
    EXPECT_EQ(pane->contentOffset(), 0);
    window.showAt(400);
    EXPECT_EQ(pane->contentOpacity(), 1);
    EXPECT_EQ(pane->contentOffset(), 0);
    EXPECT_EQ(time.scheduler.pendingCount(), 0U);
}

// A wheel turned over a control of a long pane.
void turnWheelOver(QWidget* control, int notches)
{
    // The centre of the control, in its own coordinates; the event also needs the same point in
    // global ones.
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    // Qt counts 120 units for one notch of an ordinary wheel, and a negative vertical value
    // scrolls down. Two notches therefore send -240. The pixel delta is left empty, as with a
    // plain mouse wheel.
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the event can live on the stack and the caller can
    // read the results straight away.
    QApplication::sendEvent(control, &wheel);
}

// Runs the same two steps on three kinds of control. Without focus, the wheel must scroll the page
// and leave the value alone; with focus, it must change the value and leave the page alone.
TEST(SettingsPaneTest, TheWheelScrollsThePageAndReachesOnlyTheControlWithFocus)
{
    // One kind of control under test. make builds a new one for each run, and value reads its
    // state as a number; value casts without checking, so it must be given a widget from the make
    // of the same entry.
    struct Control {
        const char* name;
        std::function<QWidget*()> make;
        std::function<int(QWidget*)> value;
    };
    const std::vector<Control> controls {
        { "slider",
            [] {
                auto* slider = new QSlider(Qt::Horizontal);
                slider->setRange(0, 20);
                // The starting values lie inside their ranges, here 10 of 0 to 20. At the end of a
                // range a wheel that got through could change nothing and go unnoticed.
                slider->setValue(10);
                return slider;
            },
            [](QWidget* w) { return static_cast<QSlider*>(w)->value(); } },
        { "spin box",
            [] {
                auto* spin = new QSpinBox;
                spin->setRange(0, 100);
                spin->setValue(50);
                return spin;
            },
            [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); } },
        { "menu button",
            [] {
                auto* combo = new QComboBox;
                combo->addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") });
                combo->setCurrentIndex(1);
                return combo;
            },
            [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); } },
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        KitClock time;
        time.preferences.reduceMotion = true;
        KitWindow window(Appearance::light, 0);
        auto* pane = new SettingsPane(SettingsTab::plimming, time.motion);
        pane->addContent(box(300, 200));
        QWidget* control = c.make();
        pane->addContent(control);
        // The boxes alone make the page at least 200 + 900 = 1100 high in a window of 400. That
        // leaves room to scroll, with the control near the top.
        pane->addContent(box(300, 900));
        window.add(pane);
        window.showAt(420);
        window.resize(420, 400);
        QApplication::processEvents();
        QScrollBar* bar = pane->verticalScrollBar();
        // Stops the test here if there is nothing to scroll, since the scroll checks below would
        // then say nothing about the wheel.
        ASSERT_GT(bar->maximum(), 0) << "the page is longer than the window";
        const int before = c.value(control);

        turnWheelOver(control, 2);
        EXPECT_EQ(c.value(control), before) << "a control passing under the pointer changed";
        EXPECT_GT(bar->value(), 0) << "the page did not scroll";
        // Qt gives the focus to a control that takes it from the wheel before anyone sees the wheel.
        EXPECT_NE(control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "a wheel passing over takes the focus";

        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        // Read again after the focus has moved, so that the last check measures this one wheel
        // event and not the earlier scrolling.
        const int scrolled = bar->value();
        turnWheelOver(control, 1);
        // Tested as a change and not as a direction, because turning down lowers a slider or spin
        // box but raises a combo box's index.
        EXPECT_NE(c.value(control), before) << "the control with the focus did not take the wheel";
        EXPECT_EQ(bar->value(), scrolled);
    }
}

TEST(SettingsGroupTest, TitleShowsInCapitalsButReadsAsWritten)
{
    SettingsGroup group(QStringLiteral("When an app shares nothing"), std::nullopt, box(100, 20));
    EXPECT_EQ(group.titleLabel()->text(), QStringLiteral("WHEN AN APP SHARES NOTHING"));
    EXPECT_NEAR(group.titleLabel()->font().letterSpacing(), 0.8, 1.0 / 64); // Qt keeps 64ths
    // Absolute spacing adds a set distance between letters; the other type would read 0.8 as a
    // percentage.
    EXPECT_EQ(group.titleLabel()->font().letterSpacingType(), QFont::AbsoluteSpacing);
    QAccessibleInterface* title = accessibleOfWidget(group.titleLabel());
    EXPECT_EQ(title->role(), QAccessible::Heading);
    // The capitals are for the eye. The accessible name keeps the original spelling, so a screen
    // reader does not meet a string of capitals.
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("When an app shares nothing"));
    EXPECT_EQ(group.detailLabel(), nullptr);
}

TEST(SettingsGroupTest, ALongDetailWrapsAndTheGroupGrows)
{
    const QString detail = QStringLiteral("Plim can still take a picture of the element and read its text, "
                                          "which takes a moment longer and only works when Screen Recording "
                                          "is allowed for the program.");
    SettingsGroup group(QStringLiteral("Fallback"), detail, box(100, 20));
    ASSERT_NE(group.detailLabel(), nullptr);
    EXPECT_TRUE(group.detailLabel()->wordWrap());
    EXPECT_EQ(group.detailLabel()->text(), detail);
    EXPECT_TRUE(group.hasHeightForWidth());
    // Compares two widths instead of fixed heights, so the result does not hang on the font's
    // measurements.
    EXPECT_GT(group.heightForWidth(220), group.heightForWidth(900));

    // Without a detail the group is the title, one gap and the 20-pixel content. A label or gap
    // left over for the absent detail would make it taller.
    SettingsGroup bare(QStringLiteral("Fallback"), std::nullopt, box(100, 20));
    EXPECT_EQ(bare.sizeHint().height(),
        bare.titleLabel()->sizeHint().height() + SettingsGroup::contentSpacing + 20);
}

// One row layout and the height it should have. An empty optional means the row is built without
// that part. name also becomes part of the test's name, so it may hold just letters, digits and
// underscores.
struct RowCase {
    std::string name;
    bool symbol;
    std::optional<QString> detail;
    std::optional<QSize> accessory;
    int width;
    // The height, from the title's height t and the detail's height d at the width it gets.
    std::function<int(int t, int d)> height;
};

// GoogleTest finds this function by its name and argument type and uses it in messages; otherwise
// it would fall back to dumping the bytes of the struct.
void PrintTo(const RowCase& value, std::ostream* out)
{
    *out << value.name;
}

class SettingsRowHeightTest : public testing::TestWithParam<RowCase> { };

TEST_P(SettingsRowHeightTest, PaddingAroundTheTallestPart)
{
    const RowCase& c = GetParam();
    KitWindow window(Appearance::light, 0);
    QWidget* accessory = c.accessory ? box(c.accessory->width(), c.accessory->height()) : nullptr;
    auto* row = new SettingsRow(QStringLiteral("Show a preview after each plim"), c.detail,
        c.symbol ? std::optional<QString>(QStringLiteral("photo")) : std::nullopt, accessory);
    window.add(SettingsCard::withDividers({ row }));
    window.showAt(c.width);

    // The label heights are measured from the real row and fed to the formula, so the expected
    // height follows whatever font is in use. A missing detail counts as 0.
    const int title = row->titleLabel()->height();
    const int detail = row->detailLabel() != nullptr ? row->detailLabel()->height() : 0;
    EXPECT_EQ(row->height(), c.height(title, detail));
    if (row->detailLabel() != nullptr) {
        // The label must be as high as its text needs at the width it was given; any less would
        // clip the last line.
        EXPECT_EQ(detail, row->detailLabel()->heightForWidth(row->detailLabel()->width()))
            << "never cut short";
    }
}

const QString longDetail
    = QStringLiteral("Puts the page address, the window and the element's name above what you plim, "
                     "so whoever reads it later knows where it came from.");

// The 22 is the padding above and below together. A 26-pixel symbol box gives 26 + 22 = 48, and a
// 40-pixel accessory beats it with 40 + 22 = 62. With a detail, the text column is the title, a
// gap of 2 and the detail, and is expected to be the tallest part.
INSTANTIATE_TEST_SUITE_P(Table, SettingsRowHeightTest,
    testing::Values(RowCase { "SymbolWithoutDetailIsFortyEight", true, std::nullopt, QSize(20, 20), 500,
                        [](int, int) { return 48; } },
        RowCase { "TextAlone", false, std::nullopt, std::nullopt, 500,
            [](int t, int) { return std::max(t, 0) + 22; } },
        RowCase { "TallAccessoryWins", true, std::nullopt, QSize(60, 40), 500, [](int, int) { return 62; } },
        RowCase { "DetailUnderTitle", false, QStringLiteral("Short."), QSize(20, 20), 500,
            [](int t, int d) { return t + 2 + d + 22; } },
        RowCase { "LongDetailWrapsWhenNarrow", true, longDetail, QSize(36, 24), 320,
            [](int t, int d) { return t + 2 + d + 22; } }),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(SettingsRowTest, LongDetailWrapsOntoMoreLinesAsTheCardNarrows)
{
    int previous = 0;
    for (const int width : { 900, 500, 320 }) {
        KitWindow window(Appearance::light, 0);
        auto* row = new SettingsRow(QStringLiteral("Context"), longDetail, std::nullopt, box(36, 24));
        window.add(SettingsCard::withDividers({ row }));
        window.showAt(width);
        // Equal heights are allowed, since two widths may break the text into the same number of
        // lines. The check after the loop makes sure that the narrowest row did grow beyond 48.
        EXPECT_GE(row->height(), previous) << width;
        previous = row->height();
    }
    EXPECT_GT(previous, 48);
}

TEST(SettingsRowTest, PartsAreLaidOutAndReadSeparately)
{
    KitWindow window(Appearance::light, 0);
    auto* accessory = box(30, 20);
    auto* withSymbol
        = new SettingsRow(QStringLiteral("With"), std::nullopt, QStringLiteral("photo"), accessory);
    auto* without
        = new SettingsRow(QStringLiteral("Without"), QStringLiteral("detail"), std::nullopt, box(30, 20));
    auto* card = SettingsCard::withDividers({ withSymbol, without });
    window.add(card);
    window.showAt(400);

    ASSERT_NE(withSymbol->symbolBox(), nullptr);
    EXPECT_EQ(withSymbol->symbolBox()->size(), QSize(26, 26));
    EXPECT_TRUE(isHiddenFromAccessibility(*withSymbol->symbolBox()));
    EXPECT_EQ(withSymbol->symbolBox()->x(), SettingsRow::sidePadding);
    // The title starts after the side padding, the symbol box and a gap: 14 + 26 + 14 = 54. mapTo
    // gives its place in the row even if the label sits inside another widget.
    EXPECT_EQ(withSymbol->titleLabel()->mapTo(withSymbol, QPoint(0, 0)).x(), 14 + 26 + 14);
    EXPECT_EQ(without->symbolBox(), nullptr);
    // The accessory sits at the trailing edge, centred.
    EXPECT_EQ(accessory->x() + accessory->width(), withSymbol->width() - SettingsRow::sidePadding);
    EXPECT_EQ(accessory->y() + accessory->height() / 2, withSymbol->height() / 2);

    // Title, detail and accessory are separate elements: the row is not one combined element.
    EXPECT_EQ(accessibleOfWidget(without->titleLabel())->role(), QAccessible::StaticText);
    EXPECT_EQ(accessibleOfWidget(without->titleLabel())->text(QAccessible::Name), QStringLiteral("Without"));
    EXPECT_EQ(accessibleOfWidget(without->detailLabel())->text(QAccessible::Name), QStringLiteral("detail"));
    EXPECT_EQ(without->titleLabel()->resolvedColor(), Theme::ink().color(Appearance::light));
    EXPECT_EQ(without->detailLabel()->resolvedColor(), Theme::inkSecondary().color(Appearance::light));
    EXPECT_EQ(without->titleLabel()->font(), Theme::rowLabelFont().font());
}

TEST(SettingsCardTest, DividersStandBetweenRowsLevelWithTheirText)
{
    KitWindow window(Appearance::light, 0);
    std::vector<QWidget*> rows;
    for (const char* title : { "One", "Two", "Three" }) {
        rows.push_back(new SettingsRow(QString::fromLatin1(title), std::nullopt, std::nullopt, box(20, 20)));
    }
    auto* card = SettingsCard::withDividers(rows);
    window.add(card);
    window.showAt(360);

    // Column order: row, divider, row, divider, row; no gaps between them.
    int y = 0;
    int dividers = 0;
    for (int i = 0; i < card->column()->count(); ++i) {
        QWidget* item = card->column()->itemAt(i)->widget();
        // A spacer or nested layout in the column would give null here, and the lines below use
        // the pointer.
        ASSERT_NE(item, nullptr);
        const bool divider = qobject_cast<CardDivider*>(item) != nullptr;
        // Three rows and two dividers give indexes 0 to 4, with the dividers at 1 and 3 and none
        // at either end.
        EXPECT_EQ(divider, i % 2 == 1) << i;
        EXPECT_EQ(item->y(), y) << i;
        EXPECT_EQ(item->width(), card->width()) << i;
        // Adds up the heights so far, which is where the next item must begin. The final sum is
        // compared with the card's height, which rules out extra space at the bottom.
        y += item->height();
        if (divider) {
            ++dividers;
            auto* line = static_cast<CardDivider*>(item);
            EXPECT_EQ(line->height(), 1);
            // The widget spans the whole card, but its line leaves out the first 14 pixels and
            // runs to the right edge.
            EXPECT_EQ(line->lineRect(), QRect(14, 0, card->width() - 14, 1));
            EXPECT_TRUE(isHiddenFromAccessibility(*line));
        }
    }
    EXPECT_EQ(dividers, 2);
    EXPECT_EQ(y, card->height());
    // A row without a symbol starts its title where the divider's line starts.
    auto* first = static_cast<SettingsRow*>(rows.front());
    EXPECT_EQ(first->titleLabel()->mapTo(card, QPoint(0, 0)).x(), CardDivider::leadingInset);

    EXPECT_EQ(card->radius(), Theme::cardRadius);
    EXPECT_EQ(card->fill(), Theme::card());
    EXPECT_EQ(card->elevation(), PaperCard::Elevation::resting);
    // This card is never given to a window, so the unique_ptr has to delete it. No rows must give
    // an empty column, without a stray divider.
    const std::unique_ptr<SettingsCard> empty(SettingsCard::withDividers({}));
    EXPECT_EQ(empty->column()->count(), 0);
}

TEST(SettingsToggleRowTest, SwitchWritesThroughItsBinding)
{
    KitWindow window(Appearance::light, 0);
    bool preview = true;
    int writes = 0;
    // The binding is a getter followed by a setter. Both capture the local variables by reference,
    // so the test can watch each write and also change the value behind the row's back.
    auto* row = new SettingsToggleRow(QStringLiteral("Show a preview"), std::nullopt, QStringLiteral("eye"),
        Binding<bool> { [&] { return preview; },
            [&](bool on) {
                ++writes;
                preview = on;
            } });
    window.add(SettingsCard::withDividers({ row }));
    window.showAt(400);
    KitSwitch* toggle = row->toggle();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(row->accessory(), toggle);

    toggle->click();
    EXPECT_FALSE(preview);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(writes, 1);

    // The keyboard: Tab reaches the switch, Space and Enter flip it.
    EXPECT_EQ(toggle->focusPolicy(), Qt::TabFocus);
    test::sendKey(*toggle, Qt::Key_Space);
    EXPECT_TRUE(preview);
    test::sendKey(*toggle, Qt::Key_Return);
    EXPECT_FALSE(preview);
    // One write for the click, one for Space and one for Return. A higher count would mean that a
    // single activation wrote twice.
    EXPECT_EQ(writes, 3);

    // A change made elsewhere shows after sync.
    preview = true;
    // Assigning the variable bypasses the setter, so nothing has told the row about it; sync makes
    // the switch agree with the getter again.
    row->sync();
    EXPECT_TRUE(toggle->isOn());

    // Read as a checkbox named by the row's title, though no label is drawn beside it.
    QAccessibleInterface* accessible = accessibleOfWidget(toggle);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Show a preview"));
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_TRUE(accessible->state().checkable);
    // Toggling through the accessibility interface must end in the same binding as a click, so
    // preview goes from true to false.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(preview);
    EXPECT_FALSE(accessible->state().checked);
}

TEST(SettingsToggleRowTest, AnOwnerThatRefusesKeepsTheSwitchWhereItWas)
{
    bool locked = false;
    // The getter keeps answering false and the setter drops what it is given, as an owner that
    // refuses would. After the click the switch must show the getter's answer and not the state
    // the user asked for.
    SettingsToggleRow row(QStringLiteral("Launch at login"), std::nullopt, std::nullopt,
        Binding<bool> { [&] { return locked; }, [](bool) {} });
    row.toggle()->click();
    EXPECT_FALSE(row.toggle()->isOn());
}

} // namespace
} // namespace plim
