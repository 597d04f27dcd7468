/*
 * Checks what the tour's pages show: the instructions, the page with its clip or summary, the
 * navigation row, the stepper dots and the key faces. Most tests change the settings or the model
 * and then read the widgets back, while clicks on the buttons and dots travel the other way, into
 * the model or a callback. Fades run on the kit's virtual clock, so a test advances it before it
 * expects a settled page.
 */
#include "app/foundation/AccessibilityHiding.h"
#include "app/kit/KitHeading.h"
#include "app/kit/PaperButton.h"
#include "app/onboarding/TourKeycap.h"
#include "app/onboarding/TourModel.h"
#include "app/onboarding/TourRecap.h"
#include "app/onboarding/TourStepDot.h"
#include "app/onboarding/TourStepperBar.h"
#include "app/onboarding/TourTestSupport.h"
#include "app/onboarding/TourVideoTestSupport.h"
#include "app/onboarding/TourView.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::TourFixture;

// macOS virtual key codes of the keys the cases change to.
constexpr std::uint32_t keyX = 7;
constexpr std::uint32_t keyH = 4;

TEST(TourViewTest, InstructionsNameTheDefaultKeysInThisDesktopsWords)
{
    TourFixture f;
    // Whole sentences are compared, so a change in wording has to be repeated here. The keys
    // appear under the names the simulated desktop's layout gives them, which is why the texts say
    // Alt and Super.
    const std::vector<std::pair<TourStep, QString>> rows {
        { TourStep::aim,
            "Hold left Alt, point at anything and press C: it's copied with where it came from." },
        { TourStep::picture,
            "Press S instead to add a picture. Paste once for the text, again for the picture." },
        { TourStep::region,
            "Hold left Alt, press R and drag across rows: release left Alt, then C to copy." },
        { TourStep::comment,
            "Press left Alt+N, then point and pause to annotate with a screenshot. The bar copies or exports "
            "your "
            "comments." },
        { TourStep::keys,
            "Hold left Alt for C copy, S picture, R region or V paste. Press left Alt+N first for "
            "comments." },
        { TourStep::history, "Super+Shift+V opens everything you copied, from any app." },
        { TourStep::ready, "Hold left Alt anywhere and point. Plim waits in your panel's status area." },
    };
    for (const auto& [step, text] : rows) {
        EXPECT_EQ(TourView::instruction(step, f.settings(), f.layout()), text) << title(step).toStdString();
    }
}

TEST(TourViewTest, InstructionsFollowTheChosenModifierAndKeys)
{
    struct Case {
        const char* name;
        std::function<void(AppSettings&)> change;
        TourStep step;
        // Just the beginning is compared: enough to cover the name of the key, while the rest of
        // the sentence may change freely.
        const char* begins;
    };
    // The expected texts show how the modifiers are renamed: option reads as Alt, command as Ctrl
    // and control as Super. Thus optionCommand becomes "Alt+Ctrl", and control turns the comment
    // shortcut into "Super+N".
    const std::vector<Case> cases {
        { "option and command", [](AppSettings& s) { s.setAimModifier(AimModifier::optionCommand); }, TourStep::aim,
            "Hold Alt+Ctrl, point at anything" },
        { "control", [](AppSettings& s) { s.setAimModifier(AimModifier::control); }, TourStep::comment,
            "Press Super+N, then" },
        { "right option", [](AppSettings& s) { s.setAimModifier(AimModifier::rightOption); }, TourStep::ready,
            "Hold right Alt anywhere" },
        { "history shortcut", [](AppSettings& s) {
             // The two modifier bits together come out as "Super+Alt", and keyH as the letter H.
             s.setShortcut(KeyCombo { keyH, 0x1000 | 0x0800 }, HotkeyAction::showHistory);
         },
            TourStep::history, "Super+Alt+H opens everything" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so a modifier set in one row cannot leak into the next.
        TourFixture f;
        c.change(f.settings());
        EXPECT_TRUE(TourView::instruction(c.step, f.settings(), f.layout()).startsWith(QString::fromUtf8(c.begins)))
            << TourView::instruction(c.step, f.settings(), f.layout()).toStdString();
    }
}

// A complete tour view over its own model. Deriving from the fixture means that the settings,
// layout and motion exist before the view is built from them and are destroyed after it.
struct TourPage : TourFixture {
    TourPage()
        : view(model, settings(), layout(), kit.motion, [this] {
            // These tests do not look at playback, so each player gets a record that nobody else
            // holds.
            return std::make_unique<test::ScriptedVideoPlayer>(std::make_shared<test::ScriptedVideoPlayer::Record>());
        })
    {
        view.show();
        // Lets the pending show and layout events run before a test reads visibility or geometry.
        QApplication::processEvents();
    }

    // Has to stay above the view, which is constructed with it and must be destroyed first.
    TourModel model;
    TourView view;
};

TEST(TourViewTest, AChangedKeyRewritesTheTextWithoutLeavingThePage)
{
    TourPage page;
    page.model.jump(TourStep::region);
    // A copy: editing it changes no setting until the whole set is handed back through
    // setAimKeyCodes.
    auto codes = page.settings().aimKeyCodes();
    codes[AimKey::copy] = keyX;
    page.settings().setAimKeyCodes(codes);
    // No event turn and no clock step comes before these checks, so the label has to be rewritten
    // during the setter call itself.
    EXPECT_EQ(page.view.shownStep(), TourStep::region);
    EXPECT_TRUE(page.view.instructionLabel()->text().endsWith(QStringLiteral("release left Alt, then X to copy.")))
        << page.view.instructionLabel()->text().toStdString();
}

TEST(TourViewTest, EachPageShowsItsClipOrTheSummaryAndItsHeading)
{
    TourPage page;
    for (const TourStep step : allTourSteps) {
        SCOPED_TRACE(rawValue(step));
        page.model.jump(step);
        // Lets the new page's fade run out, since the loop ends by expecting an opacity of exactly
        // 1.
        page.kit.advance(0.2);
        EXPECT_EQ(page.view.heading()->text(), title(step));
        EXPECT_EQ(page.view.heading()->accessibleDescription().role, QAccessible::Heading);
        EXPECT_EQ(page.view.heading()->accessibleDescription().name, title(step));
        EXPECT_EQ(page.view.instructionLabel()->text(), TourView::instruction(step, page.settings(), page.layout()));
        if (const std::optional<QString> clip = videoName(step)) {
            // Stops the test if the view is missing, because the next line dereferences it.
            ASSERT_NE(page.view.video(), nullptr);
            EXPECT_EQ(page.view.video()->name(), *clip);
            // Clip and summary exclude each other: a page has one and must have dropped the other,
            // whichever page came before.
            EXPECT_EQ(page.view.recap(), nullptr);
        } else {
            EXPECT_EQ(page.view.video(), nullptr);
            ASSERT_NE(page.view.recap(), nullptr);
            EXPECT_EQ(page.view.recap()->size(), QSize(512, 320));
        }
        EXPECT_EQ(page.view.pageOpacity(), 1);
    }
}

TEST(TourViewTest, ANewPageFadesInUnlessMotionIsReduced)
{
    for (const bool reduce : { false, true }) {
        SCOPED_TRACE(reduce);
        TourPage page;
        page.kit.preferences.reduceMotion = reduce;
        page.model.next();
        if (!reduce) {
            // Read straight after next(), before the clock moves, so the fade must have begun
            // within that call. With motion reduced the same moment must already give full
            // opacity.
            EXPECT_LT(page.view.pageOpacity(), 1);
            page.kit.advance(0.2);
        }
        EXPECT_EQ(page.view.pageOpacity(), 1);
        EXPECT_EQ(page.view.shownStep(), TourStep::picture);
    }
}

TEST(TourViewTest, NavigationRowFollowsTheStep)
{
    TourPage page;
    struct Row {
        std::function<void(TourModel&)> go;
        bool backShown;
        const char* next;
        const char* counter;
    };
    // The rows run one after another on the same page: start at 1, next to 2, jump to 7, back to
    // 6. Their order matters.
    const std::vector<Row> rows {
        { [](TourModel&) { }, false, "Next", "1 of 7" },
        { [](TourModel& m) { m.next(); }, true, "Next", "2 of 7" },
        { [](TourModel& m) { m.jump(TourStep::ready); }, true, "Start using Plim", "7 of 7" },
        { [](TourModel& m) { m.back(); }, true, "Next", "6 of 7" },
    };
    for (const Row& row : rows) {
        row.go(page.model);
        SCOPED_TRACE(row.counter);
        EXPECT_EQ(page.view.backButton()->isVisible(), row.backShown);
        EXPECT_EQ(page.view.backButton()->isEnabled(), row.backShown);
        EXPECT_EQ(page.view.nextButton()->accessibleName(), QString::fromUtf8(row.next));
        EXPECT_EQ(page.view.counter()->text(), QString::fromUtf8(row.counter));
        // Screen readers skip the counter; the dots already carry "Step 2 of 7" in their own
        // names.
        EXPECT_TRUE(isHiddenFromAccessibility(*page.view.counter()));
        // 430 is half of 860, the width of the tour window. The tolerance of 1 absorbs the
        // rounding of centres to whole pixels.
        EXPECT_NEAR(page.view.counter()->geometry().center().x(), 430, 1) << "over the row's centre";
        EXPECT_NEAR(page.view.counter()->geometry().center().y(), page.view.nextButton()->geometry().center().y(), 1);
    }
    // Back, Next and a dot click drive the model.
    page.view.backButton()->click();
    // The last row left the tour on "6 of 7", which is index 5. Back therefore gives 4, Next
    // returns to 5, and the second dot leads to the picture page.
    EXPECT_EQ(page.model.stepper().index(), 4);
    page.view.nextButton()->click();
    EXPECT_EQ(page.model.stepper().index(), 5);
    page.view.stepperBar()->dots()[1]->click();
    EXPECT_EQ(page.model.currentStep(), TourStep::picture);
}

TEST(TourStepperBarTest, DotsShowWhereTheUserStandsAndWhatTheySaw)
{
    using Look = TourStepDot::Look;
    struct Case {
        const char* name;
        std::vector<int> jumps;
        std::vector<Look> looks;
        // How far the progress line reaches, counted in columns from the first dot.
        double progressColumns;
    };
    const auto P = Look::plain;
    const auto S = Look::seen;
    const auto C = Look::current;
    // Looks tell the history, progress tells the position. A jump to index 4 marks just the first
    // dot as seen and leaves the skipped ones plain, yet the line still spans four columns.
    const std::vector<Case> cases {
        { "new tour", {}, { C, P, P, P, P, P, P }, 0 },
        { "next, next", { 1, 2 }, { S, S, C, P, P, P, P }, 2 },
        { "jump to five", { 4 }, { S, P, P, P, C, P, P }, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::KitClock kit;
        TourStepper stepper(7);
        TourStepperBar bar(stepper, {}, kit.motion);
        bar.resize(700, TourStepperBar::barHeight);
        for (const int step : c.jumps) {
            stepper.jump(step);
            // The bar is told of each jump through setStepper; the clock then moves on so that the
            // line has settled before it is measured.
            bar.setStepper(stepper);
            kit.advance(0.2);
        }
        for (std::size_t i = 0; i < c.looks.size(); ++i) {
            EXPECT_EQ(bar.dots()[i]->look(), c.looks[i]) << "dot " << i + 1;
        }
        // Measured with the bar's own column width, so the check does not depend on the 700 chosen
        // above.
        EXPECT_DOUBLE_EQ(bar.progressWidth(), c.progressColumns * bar.columnWidth());
    }
}

TEST(TourStepperBarTest, DotsReadAsTheirStepsForScreenReaders)
{
    test::KitClock kit;
    TourStepper stepper(7);
    std::vector<TourStep> selected;
    TourStepperBar bar(stepper, [&](TourStep step) { selected.push_back(step); }, kit.motion);
    const auto second = bar.dots()[1]->accessibleDescription();
    EXPECT_EQ(second.name, QStringLiteral("Step 2 of 7, Add a picture"));
    EXPECT_EQ(second.value, QString());
    EXPECT_FALSE(second.selected);
    EXPECT_TRUE(bar.dots()[0]->accessibleDescription().selected);

    // Two steps are needed: after one, the second dot would be the current one and not yet left
    // behind as seen.
    stepper.next();
    stepper.next();
    bar.setStepper(stepper);
    EXPECT_EQ(bar.dots()[1]->accessibleDescription().value, QStringLiteral("seen"));
    bar.dots()[6]->click();
    // Comparing the whole list also catches a click that reports its step twice.
    EXPECT_EQ(selected, (std::vector<TourStep> { TourStep::ready }));
}

TEST(TourRecapTest, SumsUpTheUsersOwnKeys)
{
    TourFixture f;
    f.settings().setAimModifier(AimModifier::rightOption);
    TourRecap recap(f.settings(), f.layout());
    using Caps = std::vector<std::pair<QString, QString>>;
    // For a modifier tied to one side, the face shows the bare key and the caption says which side
    // to hold. The history shortcut has an empty caption.
    EXPECT_EQ(recap.caps(),
        (Caps { { "Alt", "hold right" }, { "C", "Copy" }, { "S", "Picture" }, { "R", "Region" }, { "V", "Paste" },
            { "N", "Comment" }, { "Super+Shift+V", "" } }));

    // The card follows the settings while it is shown.
    f.settings().setAimModifier(AimModifier::controlOption);
    auto codes = f.settings().aimKeyCodes();
    codes[AimKey::paste] = keyX;
    f.settings().setAimKeyCodes(codes);
    // Asked of the same recap object, so the new keys must have reached it without a rebuild. With
    // controlOption no side is named, and the caption is plain "hold".
    const Caps after = recap.caps();
    EXPECT_EQ(after.front(), (std::pair<QString, QString> { "Super+Alt", "hold" }));
    EXPECT_EQ(after[4], (std::pair<QString, QString> { "X", "Paste" }));
    EXPECT_TRUE(recap.accessibleName().contains(QStringLiteral("History, from any app")));
}

TEST(TourKeycapTest, AFaceWidensOnlyForALongName)
{
    const TourKeycap letter(QStringLiteral("C"), QStringLiteral("Copy"));
    const TourKeycap longName(QStringLiteral("Super+Shift+V"), std::nullopt);
    const TourKeycap bare(QStringLiteral("C"), std::nullopt);
    // A short name gets a square face. A long one widens it, but the height stays at 48, so caps
    // in a row line up.
    EXPECT_EQ(letter.faceSize(), QSize(48, 48));
    EXPECT_GT(longName.faceSize().width(), 48);
    EXPECT_EQ(longName.faceSize().height(), 48);
    // Without a caption the cap is its face and the key's lower edge.
    EXPECT_EQ(bare.sizeHint().height(), 48 + 3);
    EXPECT_GT(letter.sizeHint().height(), bare.sizeHint().height());
}

} // namespace
} // namespace plim
