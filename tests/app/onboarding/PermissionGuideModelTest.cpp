/*
 * Walks the permission guide's model through its steps on virtual time and checks the state, hint,
 * opened settings page and completion it produces. start picks the first missing permission or the
 * finish page; from then on a poll, or the switch's own signal, notices changes, and a grant is
 * shown for 0.3 s before the guide moves on. Tests play the user by flipping the simulated
 * permissions and then advancing the scheduler. Relaunches, resets, scans and completions are
 * recorded in the fixture; resets and scans are answered by hand, so late and missing answers can
 * be played too.
 */
#include "app/onboarding/PermissionGuideModel.h"

#include "app/support/AppFoundationFixture.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimPermissions.h"
#include "platform/sim/SimScheduler.h"
#include "security/PermissionManager.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Flow = PermissionGuideFlow;
using Model = PermissionGuideModel;
using Page = Permissions::SettingsPage;

// The second member of a step tells whether its permission has been seen as granted: the same step
// goes from false to true while the grant is on show.
const Flow::State accessibilityStep { Flow::Step { Permission::accessibility, false } };
const Flow::State accessibilityGranted { Flow::Step { Permission::accessibility, true } };
const Flow::State screenStep { Flow::Step { Permission::screenRecording, false } };
const Flow::State done { Flow::Done {} };

// The guide over the real permission manager on the simulated desktop, on virtual time. A test
// that withdraws or grants a permission plays the user in the desktop's settings.
class PermissionGuideModelTest : public testing::Test {
protected:
    // The domain is handed to the settings fixture before the settings are launched. By default it
    // is empty, so no first-run answer is stored and the finish page asks for one.
    explicit PermissionGuideModelTest(std::map<QString, DefaultsValue> domain = {})
        : m_settingsFixture(std::move(domain))
    {
        m_permissions.setTrusted(false);
        m_manager = std::make_unique<PermissionManager>(m_permissions);
        m_settingsFixture.launch();
        m_model = std::make_unique<Model>(
            Model::Facilities { *m_manager, *m_settingsFixture.settings, m_scheduler, m_clock },
            Model::Actions {
                [this] { ++m_relaunches; },
                [this](std::function<void(Model::ResetResult)> done) { m_resets.push_back(std::move(done)); },
                [this](std::function<void(UnreadableApplications::Report)> done) {
                    // Kept instead of answered: a test calls it when the look for applications
                    // should end, or leaves it, and the model has to go on without.
                    m_scans.push_back(std::move(done));
                } });
        m_model->onComplete = [this](bool relaunching) { m_completions.push_back(relaunching); };
    }

    void advance(double seconds) { m_scheduler.advance(seconds); }
    std::vector<Page> pages() const { return m_permissions.openedPages(); }

    // Declared ahead of the scheduler, which is built on it: members are initialised in order of
    // declaration and destroyed in the reverse.
    sim::SimClock m_clock;
    sim::SimScheduler m_scheduler { m_clock };
    sim::SimPermissions m_permissions;
    test::SettingsFixture m_settingsFixture;
    std::unique_ptr<PermissionManager> m_manager;
    std::unique_ptr<Model> m_model;
    int m_relaunches = 0;
    std::vector<std::function<void(Model::ResetResult)>> m_resets;
    std::vector<bool> m_completions;
    std::vector<std::function<void(UnreadableApplications::Report)>> m_scans;
};

TEST_F(PermissionGuideModelTest, MissingAccessibilityOpensItsStepAndItsPage)
{
    m_model->start(std::nullopt);
    EXPECT_EQ(m_model->state(), accessibilityStep);
    EXPECT_EQ(m_model->missing(), PermissionSet { Permission::accessibility });
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::Drag {}));
    EXPECT_EQ(pages(), std::vector<Page> { Page::accessibility });
    // Opening the guide asks for nothing: the session's switch is the user's to turn.
    EXPECT_EQ(m_permissions.trustPrompts(), 0);
    EXPECT_TRUE(m_model->isPolling());
}

TEST_F(PermissionGuideModelTest, EverythingGrantedShowsTheFinishPageAndTheFocusPage)
{
    struct Case {
        std::optional<Permission> focus;
        Page page;
    };
    for (const Case& c : { Case { std::nullopt, Page::accessibility },
             Case { Permission::screenRecording, Page::screenCapture } }) {
        m_permissions.setTrusted(true);
        const std::size_t before = pages().size();
        m_model->start(c.focus);
        EXPECT_EQ(m_model->state(), done);
        EXPECT_EQ(m_model->instruction(), std::nullopt);
        // start opens exactly one settings page even with nothing missing, and the focus picks
        // which: no focus falls back to Accessibility's.
        ASSERT_EQ(pages().size(), before + 1);
        EXPECT_EQ(pages().back(), c.page);
        // No hint waits on the finish page: only the poll runs.
        advance(60);
        EXPECT_EQ(m_model->instruction(), std::nullopt);
        m_model->stop();
    }
}

TEST_F(PermissionGuideModelTest, FocusOnAGrantedPermissionShowsTheFirstMissingOne)
{
    // The simulated desktop grants Screen Recording from the outset, so the focus names a
    // permission with nothing left to do.
    m_model->start(Permission::screenRecording);
    EXPECT_EQ(m_model->state(), accessibilityStep);
}

TEST_F(PermissionGuideModelTest, HintsFollowTheTimeInTheStepAndADragStartsThemAgain)
{
    m_model->start(std::nullopt);
    // Times add up from the start of the step: 3.9 s still shows Drag, 4.1 s TurnOn and 15.1 s
    // Restart, so the changes lie between those marks.
    advance(3.9);
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::Drag {}));
    advance(0.2);
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::TurnOn {}));
    advance(11);
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::Restart {}));

    m_model->dragBegan();
    EXPECT_TRUE(m_model->isDragging());
    m_model->dragEnded();
    EXPECT_FALSE(m_model->isDragging());
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::Drag {}));
    // Counted from the drag and not from the start: 19.2 s into the guide the hint is TurnOn
    // again, where without the drag it would be Restart.
    advance(4.1);
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::TurnOn {}));
}

TEST_F(PermissionGuideModelTest, TurnOnRequestsAndAGrantThatHoldsMovesOnToTheFinish)
{
    m_permissions.setTrusted(false);
    m_model->start(std::nullopt);
    m_model->request();
    EXPECT_EQ(m_permissions.trustPrompts(), 1);
    // The desktop turns it on: the next poll sees it, the step shows the grant for 0.3 s.
    m_permissions.setTrusted(true);
    advance(Flow::pollInterval);
    EXPECT_EQ(m_model->state(), accessibilityGranted);
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::Granted {}));
    // 0.25 s after the grant was seen the step still shows it; a further 0.1 s makes 0.35 s and
    // passes the 0.3 s dwell.
    advance(0.25);
    EXPECT_EQ(m_model->state(), accessibilityGranted);
    advance(0.1);
    EXPECT_EQ(m_model->state(), done);
    EXPECT_TRUE(m_model->missing().empty());
}

// The finish page stays until the user ends the guide on it; no timer ends it for them.
TEST_F(PermissionGuideModelTest, AGrantThatSettlesEverythingShowsTheFinishPageUntilTheUserEndsIt)
{
    // Answering the history question first leaves nothing to ask on the finish page, so the guide
    // has nothing but the user to wait for there.
    m_settingsFixture.settings->resolveConsent(true, false);
    m_model->start(std::nullopt);
    m_permissions.setTrusted(true);
    advance(Flow::pollInterval + 0.3);
    ASSERT_EQ(m_model->state(), done);
    advance(60);
    EXPECT_TRUE(m_completions.empty()) << "the guide ended without the user";
    m_model->finish();
    EXPECT_EQ(m_completions, std::vector<bool> { false });
    EXPECT_FALSE(m_model->isPolling());
}

TEST_F(PermissionGuideModelTest, AFinishPageWithAQuestionOrOpenedSettledWaitsForTheUser)
{
    // A question to answer.
    m_model->start(std::nullopt);
    m_permissions.setTrusted(true);
    advance(0.55 + 2);
    ASSERT_EQ(m_model->state(), done);
    EXPECT_TRUE(m_completions.empty());
    // Nothing granted in this run: the finish page was asked for.
    m_settingsFixture.settings->resolveConsent(true, false);
    m_model->start(std::nullopt);
    advance(10);
    EXPECT_TRUE(m_completions.empty());
}

TEST_F(PermissionGuideModelTest, ApplicationsToRestartAreLookedForOnceAccessibilityIsOnAndKeepTheGuideOpen)
{
    m_settingsFixture.settings->resolveConsent(true, false);
    m_model->start(std::nullopt);
    EXPECT_TRUE(m_scans.empty()) << "nothing can be read while the bus is off";
    m_permissions.setTrusted(true);
    advance(Flow::pollInterval);
    // The look is started as soon as the poll sees the grant, not when the dwell ends.
    ASSERT_EQ(m_scans.size(), 1u);
    const UnreadableApplications::Report report { { QStringLiteral("Files") }, { QStringLiteral("Chromium") } };
    m_scans.front()(report);
    EXPECT_EQ(m_model->unreadable(), report);
    advance(0.3 + 2);
    EXPECT_EQ(m_model->state(), done);
    EXPECT_TRUE(m_completions.empty()) << "the user reads which apps to restart, then ends the guide";
    m_model->finish();
    EXPECT_EQ(m_completions, std::vector<bool> { false });
}

TEST_F(PermissionGuideModelTest, TurnedOnBehindItsBackIsSeenByThePoll)
{
    m_model->start(std::nullopt);
    advance(1);
    m_permissions.setTrusted(true); // another program, or the desktop's settings
    advance(Flow::pollInterval + 0.3);
    EXPECT_EQ(m_model->state(), done);
    EXPECT_EQ(m_permissions.trustPrompts(), 0);
}

TEST_F(PermissionGuideModelTest, AGrantWithdrawnWithinTheDwellStaysOnTheStep)
{
    m_model->start(std::nullopt);
    m_permissions.setTrusted(true);
    advance(Flow::pollInterval);
    ASSERT_EQ(m_model->state(), accessibilityGranted);
    // Withdrawn while the 0.3 s dwell is still running. The next interval and the 5 s after it
    // cover the end of the dwell, which must not carry the guide on to the finish page.
    m_permissions.setTrusted(false);
    advance(Flow::pollInterval);
    EXPECT_EQ(m_model->state(), accessibilityStep);
    advance(5);
    EXPECT_EQ(m_model->state(), accessibilityStep);
}

TEST_F(PermissionGuideModelTest, RevokedWhileTheFinishPageShowsBringsItsStepBack)
{
    m_permissions.setTrusted(true);
    m_model->start(std::nullopt);
    ASSERT_EQ(m_model->state(), done);
    const std::size_t pagesBefore = pages().size();
    m_permissions.setTrusted(false);
    advance(Flow::pollInterval);
    EXPECT_EQ(m_model->state(), accessibilityStep);
    EXPECT_EQ(pages().size(), pagesBefore + 1);
    // Finishing now does not end the guide.
    m_model->finish();
    EXPECT_TRUE(m_completions.empty());
    EXPECT_TRUE(m_model->isPolling());
}

TEST_F(PermissionGuideModelTest, ThePollRunsOnlyWhileTheGuideIsShown)
{
    m_model->start(std::nullopt);
    const int checksAtStart = m_permissions.trustChecks();
    // At most once a second: a permission the desktop does not announce is looked for, no more.
    advance(3.5);
    const int checksWhileShown = m_permissions.trustChecks();
    // With a poll about once a second, checks fall at roughly 1, 2 and 3 s and the next lies
    // beyond 3.5 s. The checks made by start itself are left out by taking the first count after
    // it.
    EXPECT_EQ(checksWhileShown - checksAtStart, 3);
    m_model->stop();
    EXPECT_FALSE(m_model->isPolling());
    advance(60);
    EXPECT_EQ(m_permissions.trustChecks(), checksWhileShown);
    // The published state stays as it was.
    EXPECT_EQ(m_model->state(), accessibilityStep);
}

// This desktop: the accessibility switch announces every change and screen capture is never
// withheld, so the guide has nothing to look for and waits on the switch's signal alone.
TEST_F(PermissionGuideModelTest, AnAnnouncedSwitchIsFollowedWithoutPollingOrAdviceByTheClock)
{
    m_permissions.setAnnouncesAccessibilityChanges(true);
    m_permissions.setCanWithholdScreenCapture(false);
    m_model->start(std::nullopt);
    EXPECT_FALSE(m_model->isPolling());
    EXPECT_TRUE(m_model->isFollowingChanges());
    const int checksAtStart = m_permissions.trustChecks();
    advance(600);
    EXPECT_EQ(m_permissions.trustChecks(), checksAtStart) << "the guide woke up to look";
    // Plim knows the switch is off: one hint, the one that turns it on, however long it waits.
    EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::Drag {}));

    m_permissions.setTrusted(true); // the desktop's signal
    // advance(0) runs what the signal has queued for now without moving the clock, so the step
    // changes with no poll in between.
    advance(0);
    EXPECT_EQ(m_model->state(), accessibilityGranted);
    advance(0.3);
    EXPECT_EQ(m_model->state(), done);

    m_permissions.setTrusted(false); // switched off again while the finish page shows
    advance(0);
    EXPECT_EQ(m_model->state(), accessibilityStep);
    m_model->stop();
    EXPECT_FALSE(m_model->isFollowingChanges());
    m_permissions.setTrusted(true);
    advance(1);
    EXPECT_EQ(m_model->state(), accessibilityStep) << "a stopped guide follows nothing";
}

TEST_F(PermissionGuideModelTest, SkipLeavesOnlyAnUngrantedScreenRecordingStep)
{
    m_permissions.setTrusted(true);
    m_permissions.setScreenCaptureGranted(false);
    m_model->start(std::nullopt);
    ASSERT_EQ(m_model->state(), screenStep);
    m_model->skip();
    EXPECT_EQ(m_model->state(), done);
    EXPECT_EQ(m_model->skipped(), PermissionSet { Permission::screenRecording });
    // Skipped, it does not come back from the finish page.
    advance(1);
    EXPECT_EQ(m_model->state(), done);

    m_model->start(Permission::accessibility);
    m_permissions.setTrusted(false);
    // Screen capture is still withheld and was skipped before, so the empty set at the end shows
    // two things: a new start forgets earlier skips, and skip adds nothing on the Accessibility
    // step.
    m_model->start(std::nullopt);
    ASSERT_EQ(m_model->state(), accessibilityStep);
    m_model->skip();
    EXPECT_EQ(m_model->state(), accessibilityStep);
    EXPECT_TRUE(m_model->skipped().empty());
}

TEST_F(PermissionGuideModelTest, ScreenRecordingGrantedWhileShownNeedsARestartUntilTheNextStart)
{
    m_permissions.setTrusted(true);
    m_permissions.setScreenCaptureGranted(false);
    m_model->start(std::nullopt);
    m_permissions.setScreenCaptureGranted(true);
    advance(Flow::pollInterval + 0.3);
    EXPECT_EQ(m_model->state(), done);
    // Set because the grant came while the guide was running; at the last start below the
    // permission is on from the beginning and the flag is gone.
    EXPECT_TRUE(m_model->needsRestart());
    // The first-run answer clears the questions but the guide waits for the restart.
    ASSERT_TRUE(m_model->asksFirstRunChoice());
    m_model->resolveFirstRunChoice(true, false);
    EXPECT_FALSE(m_model->asksFirstRunChoice());
    // Without the pending restart the first-run answer would complete the guide, as
    // TheFirstRunAnswerFinishesTheGuide shows.
    EXPECT_TRUE(m_completions.empty());
    EXPECT_EQ(m_settingsFixture.settings->historyConsent(), HistoryConsent::keep);

    m_model->quitAndReopen();
    // true tells the receiver that a relaunch follows; finish and the first-run answer pass false.
    EXPECT_EQ(m_completions, std::vector<bool> { true });
    EXPECT_EQ(m_relaunches, 1);
    m_model->start(std::nullopt);
    EXPECT_FALSE(m_model->needsRestart());
}

TEST_F(PermissionGuideModelTest, QuitAndReopenOnAStepReopensItsPageWithoutCompleting)
{
    m_model->start(std::nullopt);
    m_model->quitAndReopen();
    EXPECT_EQ(pages(), (std::vector<Page> { Page::accessibility, Page::accessibility }));
    EXPECT_TRUE(m_completions.empty());
    // The relaunch is requested here as well; what differs from the finish page is the reopened
    // settings page and the missing completion.
    EXPECT_EQ(m_relaunches, 1);
}

TEST_F(PermissionGuideModelTest, TheFirstRunAnswerFinishesTheGuide)
{
    m_permissions.setTrusted(true);
    m_model->start(std::nullopt);
    ASSERT_TRUE(m_model->asksFirstRunChoice());
    m_model->resolveFirstRunChoice(false, true);
    EXPECT_EQ(m_settingsFixture.settings->historyConsent(), HistoryConsent::notNow);
    // The answer itself ends the guide, with no call to finish.
    EXPECT_EQ(m_completions, std::vector<bool> { false });
    EXPECT_FALSE(m_model->isPolling());
}

TEST_F(PermissionGuideModelTest, AResetWaitsWithoutBlockingAndReportsEachOutcome)
{
    struct Case {
        const char* name;
        std::optional<Model::ResetResult> result; // none: never answers
        QString message;
    };
    const std::vector<Case> cases {
        { "done", Model::ResetResult { Model::ResetResult::Kind::done, {} }, Model::resetDoneMessage },
        { "failed", Model::ResetResult { Model::ResetResult::Kind::failed, QStringLiteral("no bus") },
            QStringLiteral("Couldn't reset: no bus") },
        { "silent", std::nullopt, Model::resetTimedOutMessage },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by the cases, so it is emptied for the size and front() below to
        // refer to the current one.
        m_resets.clear();
        m_model->start(std::nullopt);
        // 20 s is past the 15.1 s at which HintsFollowTheTimeInTheStepAndADragStartsThemAgain sees
        // the Restart hint, the stage at which a reset is tried here.
        advance(20);
        ASSERT_EQ(m_model->instruction(), Flow::Instruction(Flow::Restart {}));
        m_model->resetEntry();
        // The call returned at once; the guide waits on its own time.
        ASSERT_EQ(m_resets.size(), 1u);
        EXPECT_TRUE(m_model->isResetting());
        m_model->resetEntry();
        EXPECT_EQ(m_resets.size(), 1u) << "a second press while resetting starts nothing";
        if (c.result) {
            m_resets.front()(*c.result);
        } else {
            // Stops 0.1 s short of the limit and then goes 0.1 s beyond it, so the time-out is
            // pinned from both sides without real waiting.
            advance(Model::resetTimeout - 0.1);
            EXPECT_TRUE(m_model->isResetting());
            advance(0.2);
        }
        EXPECT_FALSE(m_model->isResetting());
        EXPECT_EQ(m_model->resetMessage(), c.message);
        // The step is entered again: its hints start over.
        EXPECT_EQ(m_model->state(), accessibilityStep);
        EXPECT_EQ(m_model->instruction(), Flow::Instruction(Flow::Drag {}));
        // An answer after the time-out changes nothing.
        if (!c.result) {
            // The late answer is a success, so if it were still accepted the message would change
            // to the done one.
            m_resets.front()(Model::ResetResult { Model::ResetResult::Kind::done, {} });
            EXPECT_EQ(m_model->resetMessage(), c.message);
        }
        m_model->stop();
    }
}

} // namespace
} // namespace plim
