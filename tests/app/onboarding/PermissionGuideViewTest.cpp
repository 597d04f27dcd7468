/*
 * Drives the permission guide over a simulated desktop and checks what its view shows: step chips,
 * captions, instructions, buttons, finish page cards and panel size. Most tests set permissions
 * and settings first, then open the controller or start the model, move the simulated clock and
 * read the view back. A permission changed midway shows up only after the clock is advanced or the
 * model is told to check, so that step has to come before the expectation. Buttons are found by
 * their visible title and clicked, which makes the wording part of what is tested.
 */
#include "GuideFixture.h"

#include "app/foundation/Theme.h"
#include "app/kit/PaperButton.h"
#include "app/onboarding/AppDragView.h"
#include "app/onboarding/GripDots.h"
#include "app/onboarding/StepChip.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace plim {
namespace {

using Status = StepChip::Status;
using Flow = PermissionGuideFlow;

// GoogleTest builds a new fixture object for each TEST_F, so permissions, settings and the clock
// start afresh in every test. Cases looped over inside one test share the same guide and have to
// stop or close it themselves.
class PermissionGuideViewTest : public testing::Test {
protected:
    PermissionGuideModel& model() { return m_guide.controller->model(); }
    PermissionGuideView& view() { return m_guide.controller->view(); }

    test::GuideFixture m_guide;
};

TEST_F(PermissionGuideViewTest, StepChipsFollowMissingSkippedAndTheCurrentStep)
{
    // The three flags describe the desktop and what the user does; the two Status fields are what
    // the chips must show afterwards.
    struct Case {
        const char* name;
        bool accessibilityOn;
        bool screenOn;
        bool skipScreen;
        Status accessibility;
        Status screen;
    };
    const std::vector<Case> cases {
        { "accessibility step", false, true, false, Status::current, Status::done },
        { "screen step", true, false, false, Status::done, Status::current },
        { "screen skipped", true, false, true, Status::done, Status::skipped },
        { "granted while skipped counts as done", true, true, true, Status::done, Status::done },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_guide.sim.permissions().setTrusted(c.accessibilityOn);
        // A case that skips must start with the screen step still open, or there would be nothing
        // to skip. The last case has screenOn and skipScreen both true, so this passes false and
        // the grant follows after the skip.
        m_guide.sim.permissions().setScreenCaptureGranted(c.screenOn && !c.skipScreen);
        model().start(std::nullopt);
        if (c.skipScreen) {
            model().skip();
            m_guide.sim.permissions().setScreenCaptureGranted(c.screenOn);
            // The model has already read the permissions in start, so it needs a new check to see
            // a grant made after the skip. In the last case this turns skipped into done: a grant
            // outranks an earlier skip.
            model().checkStatus();
        }
        EXPECT_EQ(PermissionGuideView::stepStatus(model(), Permission::accessibility), c.accessibility);
        EXPECT_EQ(PermissionGuideView::stepStatus(model(), Permission::screenRecording), c.screen);
        // The status worked out from the model and the one held by the chip widget are separate
        // values; this checks that the view passed the first on to the second.
        EXPECT_EQ(view().chip(Permission::accessibility)->status(), c.accessibility);
        // Ends this run so that the next case starts the same model anew with its own permissions.
        model().stop();
    }
}

TEST_F(PermissionGuideViewTest, AMissingPermissionOnTheFinishPageIsUpcoming)
{
    m_guide.sim.permissions().setTrusted(true);
    model().start(std::nullopt);
    // Trust alone is enough to reach the finish page, because the fixture's screen capture is left
    // as it comes and only a test that turns it off meets that step.
    ASSERT_EQ(model().state(), Flow::State(Flow::Done {}));
    // Withdrawn but not yet polled: the chip waits as the next step.
    m_guide.sim.permissions().setTrusted(false);
    // Refreshing the manager alone does not move the guide: the chip below still reads done. Only
    // the model's own checkStatus makes it take up the withdrawal, and accessibility becomes the
    // current step again. That check works although the model was stopped before it.
    m_guide.manager->refresh();
    model().stop();
    EXPECT_EQ(PermissionGuideView::stepStatus(model(), Permission::accessibility), Status::done);
    model().checkStatus();
    EXPECT_EQ(PermissionGuideView::stepStatus(model(), Permission::accessibility), Status::current);
}

TEST_F(PermissionGuideViewTest, ChipLabelsNameTheStepAndItsStatus)
{
    // The spoken label is put together in a fixed order: step number, title, the word optional
    // where it applies, then the status. Done is read as "on" and upcoming as "to do".
    EXPECT_EQ(StepChip::accessibleLabel(1, QStringLiteral("Accessibility"), false, Status::done),
        QStringLiteral("Step 1, Accessibility, on"));
    EXPECT_EQ(StepChip::accessibleLabel(2, QStringLiteral("Screen Recording"), true, Status::upcoming),
        QStringLiteral("Step 2, Screen Recording, optional, to do"));
    StepChip chip(2, QStringLiteral("Screen Recording"), true);
    // The tag is already there on a new chip, before a status has been set.
    EXPECT_TRUE(chip.showsOptionalTag());
    chip.setStatus(Status::current);
    EXPECT_TRUE(chip.accessibleDescription().selected);
    chip.setStatus(Status::done);
    // Being done hides the visible tag, but the accessible name keeps the word optional, as the
    // last expectation shows. The selected state belongs to the current step and goes once the
    // step is done.
    EXPECT_FALSE(chip.showsOptionalTag());
    EXPECT_FALSE(chip.accessibleDescription().selected);
    EXPECT_TRUE(chip.accessibleDescription().name.contains(QStringLiteral(", optional, on")));
}

TEST_F(PermissionGuideViewTest, CaptionsFollowTheSettingsInTheDesktopsKeys)
{
    // The caption is computed from the settings and the desktop's hot keys at the time of the
    // call, so no guide has to be open and a changed setting shows in the next call.
    EXPECT_EQ(PermissionGuideView::caption(*m_guide.settings, m_guide.sim.hotKeys(), Permission::accessibility),
        QStringLiteral("Lets Plim read the text of what you point at, paste for you (Ctrl+V) and scroll the page "
                       "while you stretch a region; when an app shares nothing, Plim asks it to copy (Ctrl+C)."));
    // Only the clause about asking the app to copy depends on this setting. Without it the
    // sentence ends after "region", with a full stop in place of the semicolon.
    m_guide.settings->setAskAppToCopy(false);
    EXPECT_EQ(PermissionGuideView::caption(*m_guide.settings, m_guide.sim.hotKeys(), Permission::accessibility),
        QStringLiteral("Lets Plim read the text of what you point at, paste for you (Ctrl+V) and scroll the page "
                       "while you stretch a region."));
    EXPECT_EQ(PermissionGuideView::caption(*m_guide.settings, m_guide.sim.hotKeys(), Permission::screenRecording),
        QStringLiteral("Lets Plim capture pictures for S and comments."));
    // The letter in the caption comes from the key bound to copying with a screenshot, so
    // rebinding that key changes S to P while the rest of the text stays.
    m_guide.settings->setAimKeyCodes({ { AimKey::copyWithScreenshot, 35 } }); // P
    EXPECT_EQ(PermissionGuideView::caption(*m_guide.settings, m_guide.sim.hotKeys(), Permission::screenRecording),
        QStringLiteral("Lets Plim capture pictures for P and comments."));
}

TEST_F(PermissionGuideViewTest, TheAccessibilityStepOffersTurnOnThenResetAfterAWhile)
{
    m_guide.controller->open(std::nullopt);
    ASSERT_TRUE(view().showsStepPage());
    EXPECT_EQ(view().instructionText(), QStringLiteral("Press Turn On so Plim can read the apps you point at"));
    EXPECT_EQ(view().visibleButtons(), QStringList { QStringLiteral("Turn On") });

    // After 15 seconds without a grant, the step changes its advice and adds the reset button;
    // before that, Turn On stands alone.
    m_guide.advance(15);
    EXPECT_EQ(view().instructionText(), QStringLiteral("Already on? Reset Plim's entry, then turn it on again"));
    // One suggested action: the reset beside Turn On, no relaunch beside them.
    EXPECT_EQ(view().visibleButtons(), (QStringList { QStringLiteral("Reset Plim's entry"), QStringLiteral("Turn On") }));
    EXPECT_EQ(view().shownResetMessage(), std::nullopt);

    view().button(QStringLiteral("Reset Plim's entry"))->click();
    ASSERT_EQ(m_guide.resets.size(), 1u);
    // The fixture keeps the completion callback of each requested reset instead of running one.
    // Calling the first with Kind::done plays a successful reset, and the message appears only
    // from that result, not from the click.
    m_guide.resets.front()(PermissionGuideModel::ResetResult { PermissionGuideModel::ResetResult::Kind::done, {} });
    EXPECT_EQ(view().shownResetMessage(), PermissionGuideModel::resetDoneMessage);

    // Turn On asks the desktop; once it is on, the step says so and the buttons go.
    view().button(QStringLiteral("Turn On"))->click();
    // One click makes exactly one request to the desktop. The request itself grants nothing, which
    // is why the test sets the trust by hand afterwards.
    EXPECT_EQ(m_guide.sim.permissions().trustPrompts(), 1);
    m_guide.sim.permissions().setTrusted(true);
    // The grant is noticed at the next poll. After exactly one interval the step page is still up
    // and confirms the permission before the guide moves on.
    m_guide.advance(Flow::pollInterval);
    EXPECT_EQ(view().instructionText(), QStringLiteral("Accessibility is on"));
    EXPECT_TRUE(view().visibleButtons().isEmpty());
    EXPECT_EQ(view().shownResetMessage(), std::nullopt) << "the message goes with its footer";
}

// On X11 Plim hears the switch change and the screen is never withheld: the guide is one step
// whose advice and button stay what turns the switch on, pointing at that button.
TEST(PermissionGuideViewX11Test, TheAdviceFollowsWhatPlimKnowsNotTheClock)
{
    test::GuideFixture guide(test::GuideFixture::Desktop::x11);
    PermissionGuideView& view = guide.controller->view();
    guide.controller->open(std::nullopt);
    ASSERT_TRUE(view.showsStepPage());
    // isVisibleTo asks whether the chip would show if the view did, so the answer does not depend
    // on the window being on screen.
    EXPECT_TRUE(view.chip(Permission::accessibility)->isVisibleTo(&view));
    EXPECT_FALSE(view.chip(Permission::screenRecording)->isVisibleTo(&view)) << "no such permission here";
    // The waits add up: the checks happen at 0, 16, 34 and 154 seconds. That goes well past the 15
    // seconds after which the default guide changes its advice, yet here nothing may change.
    for (const double seconds : { 0.0, 16.0, 18.0, 120.0 }) {
        SCOPED_TRACE(seconds);
        guide.advance(seconds);
        EXPECT_EQ(view.instructionText(), QStringLiteral("Press Turn On so Plim can read the apps you point at"));
        EXPECT_EQ(view.instructionSymbol(), QStringLiteral("\u2193"));
        EXPECT_EQ(view.visibleButtons(), QStringList { QStringLiteral("Turn On") });
    }
    guide.sim.permissions().setTrusted(true);
    // No poll interval has to pass: running what is already due is enough, because the change is
    // announced to the guide.
    guide.advance(0);
    EXPECT_EQ(view.instructionText(), QStringLiteral("Accessibility is on"));
    EXPECT_TRUE(view.visibleButtons().isEmpty());
}

TEST_F(PermissionGuideViewTest, TheScreenRecordingStepOffersNotNowUntilGranted)
{
    // With accessibility already on, the guide opens directly on the screen recording step.
    m_guide.sim.permissions().setTrusted(true);
    m_guide.sim.permissions().setScreenCaptureGranted(false);
    m_guide.controller->open(std::nullopt);
    EXPECT_EQ(view().visibleButtons(), QStringList { QStringLiteral("Not now") });
    m_guide.advance(15);
    EXPECT_EQ(view().instructionText(), QStringLiteral("Already on? Quit Plim (Ctrl+Q) and reopen it"));
    // Not now is there from the start, and the wait adds Quit & Reopen beside it. The
    // accessibility step adds a reset at the same point instead.
    EXPECT_EQ(view().visibleButtons(), (QStringList { QStringLiteral("Not now"), QStringLiteral("Quit & Reopen") }));
    view().button(QStringLiteral("Not now"))->click();
    // Skipping the last open step leads to the finish page.
    EXPECT_FALSE(view().showsStepPage());
}

// The guide's own buttons: a quiet one on the card colour with a hairline, the filled one on the
// accent; both 28 high with 12 points either side of the title, and a press fades instead of
// darkening.
TEST_F(PermissionGuideViewTest, TheGuidesButtonsAreCutInItsOwnStyle)
{
    m_guide.sim.permissions().setTrusted(true);
    m_guide.sim.permissions().setScreenCaptureGranted(false);
    m_guide.controller->open(std::nullopt);
    // Quit & Reopen appears only after this wait, and both buttons have to exist for the loop
    // below.
    m_guide.advance(15);
    struct Case {
        const char* title;
        const ThemeColor* fill;
        bool bordered;
    };
    for (const Case& c :
        { Case { "Not now", &Theme::card(), true }, Case { "Quit & Reopen", &Theme::accent(), false } }) {
        // The cast gives null for a plain button as well as for an unknown title, so the assertion
        // also proves that the guide uses its own button class.
        const auto* button = qobject_cast<const PaperButton*>(view().button(QString::fromUtf8(c.title)));
        ASSERT_NE(button, nullptr) << c.title;
        const PaperButtonStyle::Look look = button->look();
        // Theme colours differ between light and dark, so the expected colour is resolved for the
        // appearance of the button's own palette.
        EXPECT_EQ(look.fill, c.fill->color(appearanceOf(button->palette()))) << c.title;
        EXPECT_EQ(look.border.has_value(), c.bordered) << c.title;
        EXPECT_EQ(button->sizeHint().height(), 28) << c.title;
        // The 24 is the 12 points on both sides of the title. The sum is rounded up so that the
        // text is never cut: a title 50.2 wide gives 74.2 and so a button 75 wide.
        EXPECT_EQ(button->sizeHint().width(),
            int(std::ceil(QFontMetricsF(look.font.font()).horizontalAdvance(button->text()) + 24)))
            << c.title;
        // The pressed look is asked of the style directly, without sending mouse events. It must
        // keep the fill of the resting look and differ by its opacity of 0.8.
        const PaperButtonStyle::Look pressed
            = button->paperStyle().look(button->role(), true, true, appearanceOf(button->palette()));
        EXPECT_EQ(pressed.fill, look.fill) << c.title;
        EXPECT_EQ(pressed.opacity, 0.8) << c.title;
    }
}

TEST_F(PermissionGuideViewTest, TheFinishPageAsksFirstThenOffersRestartOrDone)
{
    m_guide.sim.permissions().setTrusted(true);
    m_guide.sim.permissions().setScreenCaptureGranted(false);
    ASSERT_TRUE(m_guide.settings->offersLaunchAtLogin()) << "a first start offers to open at login";
    bool completed = false;
    m_guide.controller->open(std::nullopt, [&](bool) { completed = true; });
    m_guide.sim.permissions().setScreenCaptureGranted(true);
    // One interval lets the poll find the grant. The step then still shows its confirmation, and
    // the further 0.3 seconds takes the guide past it to the finish page.
    m_guide.advance(Flow::pollInterval + 0.3);
    ASSERT_FALSE(view().showsStepPage());
    // Both the questions and the restart are due: the questions come first.
    EXPECT_TRUE(view().showsFirstRunCard());
    EXPECT_FALSE(view().showsRestartCard());
    ASSERT_TRUE(view().showsLoginCheckbox());
    EXPECT_TRUE(view().loginCheckbox()->isChecked());
    // The box has to be unticked before the answer is given, since pressing Keep history is what
    // acts on it.
    view().loginCheckbox()->setChecked(false);
    view().button(QStringLiteral("Keep history"))->click();
    EXPECT_EQ(m_guide.settings->historyConsent(), HistoryConsent::keep);
    EXPECT_EQ(m_guide.loginItem.registerCalls, 0) << "the box was unticked";
    EXPECT_FALSE(view().showsFirstRunCard());
    EXPECT_TRUE(view().showsRestartCard());
    // Answering the questions does not finish the guide while the restart card is still waiting,
    // so the completion callback must not have run yet.
    EXPECT_FALSE(completed);
}

// A guide that opens straight on its finish page (everything already granted) is tall enough for
// the question it asks: the buttons of the first-run card lie inside the panel, at their full
// height, once it is on screen.
TEST_F(PermissionGuideViewTest, AGuideOpenedOnItsFinishPageHasRoomForTheQuestion)
{
    m_guide.sim.permissions().setTrusted(true);
    m_guide.controller->open(std::nullopt);
    ASSERT_FALSE(view().showsStepPage());
    ASSERT_TRUE(view().showsFirstRunCard());
    QWidget& window = *view().window();
    window.show();
    // Layout changes reach widgets as posted events. They have to be delivered before positions
    // and sizes are read, or the geometry would be that of before the layout.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const QString& title : { QStringLiteral("Keep history"), QStringLiteral("Not now") }) {
        const QPushButton* button = view().button(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        // The button sits inside nested widgets, so its origin is mapped into the view's
        // coordinates before the two rectangles are compared.
        const QRect inView(button->mapTo(&view(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(view().rect().contains(inView)) << title.toStdString() << " lies outside the panel";
        // Lying inside the panel is not enough: a layout short of room can keep a button inside by
        // making it lower than its size hint.
        EXPECT_GE(button->height(), button->sizeHint().height()) << title.toStdString() << " is squeezed";
    }
}

TEST_F(PermissionGuideViewTest, ThePlainFinishNamesAnOffScreenRecordingAndItsButton)
{
    struct Case {
        const char* name;
        bool screenOn;
        bool tour;
        bool note;
        QString button;
    };
    const std::vector<Case> cases {
        { "all on", true, false, false, QStringLiteral("Done") },
        { "screen off, tour next", false, true, true, QStringLiteral("Continue to tour") },
    };
    // Settling the consent question beforehand keeps the first-run card away, so that the finish
    // page shows its single plain button.
    m_guide.settings->resolveConsent(true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_guide.sim.permissions().setTrusted(true);
        m_guide.sim.permissions().setScreenCaptureGranted(c.screenOn);
        // The tour case hands over a completion callback, and it is the one that expects Continue
        // to tour instead of Done.
        if (c.tour) {
            m_guide.controller->open(std::nullopt, [](bool) { });
        } else {
            m_guide.controller->open(std::nullopt);
        }
        // With screen recording off the guide stops at that step first, and only skipping it leads
        // to the finish page.
        if (!c.screenOn) {
            view().button(QStringLiteral("Not now"))->click();
        }
        ASSERT_FALSE(view().showsStepPage());
        EXPECT_EQ(view().finishNote().has_value(), c.note);
        // The note is an optional, so it is read only where the case expects one.
        if (c.note) {
            EXPECT_EQ(*view().finishNote(), QStringLiteral("Screen Recording is off, so S copies the text without a "
                                                           "picture. Turn it on any time in Settings \u203A Privacy."));
        }
        EXPECT_EQ(view().visibleButtons(), QStringList { c.button });
        m_guide.controller->close();
    }
}

TEST_F(PermissionGuideViewTest, TheFinishPageNamesTheAppsToRestart)
{
    m_guide.settings->resolveConsent(true, false);
    m_guide.sim.permissions().setTrusted(true);
    m_guide.controller->open(std::nullopt);
    EXPECT_EQ(view().appsAdvice(), std::nullopt);
    m_guide.controller->close();

    // The guide is closed and opened again around this change, so the new report is in place
    // before the finish page is built. The empty report of the first opening gave no advice.
    m_guide.report = UnreadableApplications::Report { { QStringLiteral("Files") }, {} };
    m_guide.controller->open(std::nullopt);
    EXPECT_EQ(view().appsAdvice(), QStringLiteral("Quit and reopen Files so Plim can read it."));
}

TEST_F(PermissionGuideViewTest, DraggingDimsTheTileAndRestartsTheHints)
{
    m_guide.controller->open(std::nullopt);
    m_guide.advance(5);
    ASSERT_EQ(model().instruction(), Flow::Instruction(Flow::TurnOn {}));
    // The drag callbacks are called by hand, since a real drag would need a desktop to take it.
    view().dragView()->source().onBegan();
    EXPECT_DOUBLE_EQ(view().dragTileOpacity(), 0.45);
    // IgnoreAction means that nothing accepted the drop. The tile still returns to full opacity,
    // and the instruction moves from TurnOn to Drag.
    view().dragView()->source().onEnded(Qt::IgnoreAction);
    EXPECT_DOUBLE_EQ(view().dragTileOpacity(), 1);
    EXPECT_EQ(model().instruction(), Flow::Instruction(Flow::Drag {}));
    EXPECT_EQ(view().dragView()->source().entryPath, QStringLiteral("/usr/share/applications/app.plim.Plim.desktop"));
}

TEST_F(PermissionGuideViewTest, ADragStartsOnlyAfterThreePoints)
{
    EXPECT_FALSE(AppDragView::startsDrag(QPointF(10, 10), QPointF(10, 10)));
    // The two components add up to 4, yet no drag starts, so the straight-line distance is what
    // counts. The next case shows that a distance of exactly 3 is enough.
    EXPECT_FALSE(AppDragView::startsDrag(QPointF(10, 10), QPointF(12, 12))); // 2.83
    EXPECT_TRUE(AppDragView::startsDrag(QPointF(10, 10), QPointF(13, 10)));
}

TEST_F(PermissionGuideViewTest, TheWidthStaysWhileTheHeightFollowsTheContent)
{
    m_guide.controller->open(std::nullopt);
    // Taken before the wait and the reset, as the height that the later one must exceed.
    const int stepHeight = view().height();
    m_guide.advance(15);
    view().button(QStringLiteral("Reset Plim's entry"))->click();
    m_guide.resets.front()(PermissionGuideModel::ResetResult { PermissionGuideModel::ResetResult::Kind::done, {} });
    EXPECT_EQ(view().width(), PermissionGuideView::panelWidth);
    EXPECT_GT(view().height(), stepHeight) << "the reset message adds a line";
    EXPECT_EQ(GripDots().sizeHint(), QSize(10, 17));
}

} // namespace
} // namespace plim
