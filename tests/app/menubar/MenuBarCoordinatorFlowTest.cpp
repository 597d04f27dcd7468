/*
 * Drives a whole MenuBarCoordinator through user flows and checks what the user would meet: the
 * guide and tour, toasts, the icon, the popover, the clipboard and the settings window. A test
 * prepares the simulated desktop, calls make(), acts through model actions or icon clicks, and
 * mostly calls settle() before it reads counters, announcer messages or the coordinator's state.
 * What start-up depends on must be set before make(), which already runs the start-up flow.
 */
#include "MenuBarFixture.h"

#include "app/foundation/DesktopApplicationDirectory.h"
#include "app/control/UpdateController.h"
#include "app/commenting/CommentMode.h"
#include "app/commenting/CommentorController.h"
#include "app/commenting/CommentsCoordinator.h"
#include "app/menubar/MenuBarCoordinator.h"
#include "app/menubar/MenuBarPopover.h"
#include "app/settings/SettingsWindow.h"
#include "platform/sim/SimUpdater.h"
#include "platform/sim/SimFolderEvents.h"
#include "effects/OverlayPanel.h"
#include "effects/ToastOverlay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace plim::test {

// The coordinator over the program's services on the simulated desktop, with no status area, a
// permission guide and tour that only note what they are asked, and a quit that is counted.
class MenuBarCoordinatorFlowTest : public ::testing::Test, public MenuBarFixture {
protected:
    // Notes what the coordinator asks of the guide and tour. guideOpenings gets one entry per
    // opening, with no value when no permission is singled out. completion holds the callback of
    // the latest opening; calling it ends the guide, with true when the program is about to
    // relaunch.
    struct Onboarding {
        std::vector<std::optional<Permission>> guideOpenings;
        std::function<void(bool)> completion;
        int guideClosings = 0;
        int tourShowings = 0;
        int tourClosings = 0;
    };

    // Builds the coordinator under test. The onboarding flag is stored before construction because
    // it decides whether the guide opens at start, and the closing settle() lets start-up work
    // finish before the test looks.
    void make(bool onboardingDone = true)
    {
        env->settings().setHasCompletedOnboarding(onboardingDone);
        MenuBarCoordinator::Hooks hooks;
        hooks.quit = [this] { ++quits; };
        hooks.applications = std::make_unique<DesktopApplicationDirectory>(QStringList {});
        // Reads the member when asked, so a test can change statusArea after make() and the next
        // question gets the new answer.
        hooks.statusAreaAvailable = [this] { return statusArea; };
        hooks.onboarding.openPermissionGuide = [this](std::optional<Permission> focus, std::function<void(bool)> done) {
            onboarding.guideOpenings.push_back(focus);
            // The callback is kept and not called, so the guide counts as open until the test ends
            // it.
            onboarding.completion = std::move(done);
        };
        hooks.onboarding.closePermissionGuide = [this] { ++onboarding.guideClosings; };
        hooks.onboarding.showTour = [this] { ++onboarding.tourShowings; };
        hooks.onboarding.closeTour = [this] { ++onboarding.tourClosings; };
        coordinator = std::make_unique<MenuBarCoordinator>(*env, folderEvents, std::move(hooks));
        settle();
    }

    // Lets timed and queued work finish. The clock moves, Qt's queued events run, and the clock
    // moves again for timers those events started. One call costs 0.05 + 0.05 = 0.1 on the
    // simulated clock, which matters to tests that depend on time between clicks.
    void settle()
    {
        fixture.advance(0.05);
        QCoreApplication::processEvents();
        fixture.advance(0.05);
    }

    // Searches the messages since the fixture was made, so it tells that a toast was shown at some
    // point, not that it is the latest.
    bool toasted(const QString& message) const
    {
        const auto& messages = fixture.announcer.messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    // Plain text of the first item on the simulated board. An empty board and an item without that
    // type both give an empty string.
    QString boardText() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        return items.isEmpty() ? QString()
                               : QString::fromUtf8(items.front().data.value(QStringLiteral("public.utf8-plain-text")));
    }

    // The coordinator must go first, because its hooks write to the members here and it works on
    // the base's environment. Left to member order, onboarding, declared after it, would be
    // destroyed before it.
    ~MenuBarCoordinatorFlowTest() override { coordinator.reset(); }

    sim::SimFolderEvents folderEvents;
    std::unique_ptr<MenuBarCoordinator> coordinator;
    Onboarding onboarding;
    int quits = 0;
    bool statusArea = false;
};

TEST_F(MenuBarCoordinatorFlowTest, FirstLaunchLeadsThroughTheGuideIntoTheTour)
{
    make(false);
    ASSERT_EQ(onboarding.guideOpenings.size(), 1u) << "an unfinished onboarding opens the guide at once";
    EXPECT_EQ(onboarding.guideOpenings.front(), std::nullopt);
    EXPECT_EQ(onboarding.tourShowings, 0) << "Accessibility granted is not enough before the setup is done";
    // false means the guide ended without a relaunch: the setup is stored as done, the guide
    // closes and the tour follows in the same run.
    onboarding.completion(false);
    EXPECT_TRUE(env->settings().hasCompletedPermissionSetup());
    EXPECT_EQ(onboarding.guideClosings, 1);
    EXPECT_EQ(onboarding.tourShowings, 1);

    // Accessibility withdrawn since: the tour closes and the guide opens again.
    fixture.sim->permissions().setTrusted(false);
    coordinator->model().actions.gettingStarted();
    EXPECT_EQ(onboarding.guideOpenings.size(), 2u);
    // A lower bound, since the point is that the tour was closed, not how often the hook ran.
    EXPECT_GE(onboarding.tourClosings, 1);
}

TEST_F(MenuBarCoordinatorFlowTest, AGuideEndingInARelaunchShowsNoTour)
{
    make(false);
    ASSERT_TRUE(onboarding.completion);
    // true announces a relaunch. The setup must still be stored, or the next start would ask
    // again, but this process shows no tour.
    onboarding.completion(true);
    EXPECT_TRUE(env->settings().hasCompletedPermissionSetup());
    EXPECT_EQ(onboarding.tourShowings, 0);
    EXPECT_EQ(onboarding.guideOpenings.size(), 1u);
}

// Reversal sets the devices' own scroll direction: turned on without Accessibility, it still
// sends nobody to the guide.
TEST_F(MenuBarCoordinatorFlowTest, ReversalTurnedOnWithoutAccessibilityOpensNoGuide)
{
    make();
    // Trust is withdrawn from both simulated services, so neither can still report it as granted.
    fixture.sim->accessibility().setTrusted(false);
    fixture.sim->permissions().setTrusted(false);
    coordinator->model().setReverseScrolling(true);
    settle();
    EXPECT_TRUE(onboarding.guideOpenings.empty());
    // Shows that the switch was really stored, so the empty list above does not come from an
    // action that never ran.
    EXPECT_TRUE(env->scrollStore().load().isEnabled);
}

TEST_F(MenuBarCoordinatorFlowTest, LaterLaunchesSkipTheFlowAndSayOnceThatNoIconShows)
{
    make();
    EXPECT_TRUE(onboarding.guideOpenings.empty());
    EXPECT_FALSE(coordinator->hasStatusArea());
    const auto& messages = fixture.announcer.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                  [](const QString& message) { return message.contains(QStringLiteral("no status area")); }),
        1);
    coordinator->model().actions.permissionGuide();
    ASSERT_EQ(onboarding.guideOpenings.size(), 1u);
    EXPECT_EQ(onboarding.tourClosings, 1);
}

TEST_F(MenuBarCoordinatorFlowTest, AStatusAreaThatComesOrGoesLaterIsFollowed)
{
    make();
    ASSERT_FALSE(coordinator->hasStatusArea());
    // Starting from no status area, the two rounds cover its arrival and then its loss.
    for (const bool there : { true, false }) {
        statusArea = there;
        // Changing the flag tells nobody; this announces the change, after which the coordinator
        // asks the hook again.
        fixture.sim->workspace().changeStatusArea();
        settle();
        EXPECT_EQ(coordinator->hasStatusArea(), there);
        // A second start opens the menu only where no icon shows.
        EXPECT_EQ(coordinator->startedAgain(), !there);
        // The round without an icon has opened the popover, so it is closed before the test goes
        // on.
        coordinator->closePopover();
    }
}

TEST_F(MenuBarCoordinatorFlowTest, TakenShortcutsWarnOnceAndKeepTheIconInAttention)
{
    // Consent must be stored before the start: with it history is being saved, which gives the
    // saving mark checked next.
    env->settings().setHistoryConsent(HistoryConsent::keep);
    make();
    EXPECT_EQ(coordinator->currentIconLook().image, MenuBarCoordinator::IconLook::Image::savingMark);
    coordinator->showShortcutConflicts({ HotkeyAction::showHistory, HotkeyAction::contextCopy });
    EXPECT_TRUE(toasted(QStringLiteral("Shortcut already in use: Super+Shift+V (Clipboard history), Alt+Ctrl+C (Plim "
                                       "what you point at (no aiming)). Change it in Settings \u203A Aim & Keys.")));
    EXPECT_TRUE(coordinator->model().hasWarning());
    EXPECT_EQ(coordinator->currentIconLook().image, MenuBarCoordinator::IconLook::Image::attention);
    // The warning outlasts a change in the history state: the tool tip is made from both and names
    // the pause as well as the need for attention.
    env->settings().setHistoryPaused(true);
    settle();
    EXPECT_EQ(coordinator->currentIconLook().toolTip, QStringLiteral("Plim \u2014 history paused, needs attention"));
}

TEST_F(MenuBarCoordinatorFlowTest, RestorePutsTheClipBackAndAMissingOneSaysNothing)
{
    make();
    const std::int64_t kept = add(QStringLiteral("kept words"), 600);
    const std::int64_t gone = add(QStringLiteral("gone words"), 300);
    // Deleting the clip leaves a stale id, as when a row is chosen after its clip has gone.
    env->deleteClip(gone);
    settle();
    // Start-up has already announced the lack of a status area, so the count is compared instead
    // of expecting an empty list.
    const std::size_t before = fixture.announcer.messages().size();
    coordinator->model().actions.restore(gone);
    settle();
    EXPECT_EQ(fixture.announcer.messages().size(), before);
    coordinator->model().actions.restore(kept);
    settle();
    EXPECT_EQ(boardText(), QStringLiteral("kept words"));
    EXPECT_TRUE(toasted(QStringLiteral("Copied \u2014 paste with Ctrl+V")));
    // This is the fixture's own model, not the coordinator's, so it has to be refreshed before it
    // shows the restore.
    model->refresh();
    ASSERT_FALSE(model->recent().empty());
    EXPECT_EQ(model->recent().front().id, kept) << "a restored clip is the most recently copied one";
}

// Comment mode's messages stand just below the pointer, which the event system gives top-down
// while the toast is placed bottom-up.
TEST_F(MenuBarCoordinatorFlowTest, CommentModeToastsStandBelowThePointer)
{
    fixture.sim->screens().setScreens({ Screen { Rect { 0, 0, 1440, 900 }, Rect { 0, 0, 1440, 875 }, 1, 1 } });
    make();
    // 100 from the top of a screen 900 high is 900 - 100 = 800 from the bottom. A toast placed
    // without that flip would stand near y 100 and fail the lower bound of 700.
    fixture.sim->eventSystem().setPointerLocation(Point { 300, 100 });
    // Messages reach the toast from the controller and from the panel's model. Both roads are
    // tried, as each must end up at the pointer; the unknown session is resumed for the message it
    // raises.
    const std::vector<std::pair<const char*, std::function<void()>>> roads = {
        { "the controller's", [&] { coordinator->comments().controller().resumeSession(QStringLiteral("none such")); } },
        { "the panel's", [&] { coordinator->comments().coordinator().model().actions().notify(QStringLiteral("Exported")); } },
    };
    for (const auto& [name, road] : roads) {
        road();
        const OverlayPanel* toast = env->toast().panel();
        ASSERT_TRUE(toast) << name;
        // Screen space: the pointer is at y 800, the toast just under it.
        EXPECT_NEAR(toast->frame().midX(), 300, 1) << name;
        EXPECT_LT(toast->frame().maxY(), 800) << name;
        EXPECT_GT(toast->frame().maxY(), 700) << name;
    }
}

TEST_F(MenuBarCoordinatorFlowTest, ClearingEmptiesTheClipboardButKeepsTheHistoryAndQuitQuits)
{
    make();
    add(QStringLiteral("saved"), 60);
    fixture.sim->pasteboard().setClipboardText(QStringLiteral("on the board"));
    coordinator->model().actions.clearClipboard();
    settle();
    EXPECT_TRUE(fixture.sim->pasteboard().contents().isEmpty());
    EXPECT_TRUE(toasted(QStringLiteral("Clipboard cleared \u2014 history kept")));
    model->refresh();
    // The one clip is the one added above: clearing removed nothing from the history, and the text
    // on the board did not enter it.
    EXPECT_EQ(model->recent().size(), 1u);
    // The hook only counts, so the test process lives on and can see that quitting was asked for
    // once.
    coordinator->model().actions.quit();
    EXPECT_EQ(quits, 1);
}

// A click on the icon that the popover's loss of focus already answered must not open it again,
// but a click after the popover closed for any other reason opens it at once: a user who chose
// "Settings…" and comes straight back to the icon gets the popover.
TEST_F(MenuBarCoordinatorFlowTest, OnlyAClickThatTookTheFocusAwayIsNotAnsweredAgain)
{
    make();
    // One way for the popover to close, and whether the very next click on the icon should open it
    // again.
    struct Case {
        const char* name;
        std::function<void()> close;
        bool reopensAtOnce;
    };
    QWidget elsewhere;
    const std::vector<Case> cases {
        { "an action", [&] { coordinator->closePopover(); }, true },
        { "escape", [&] {
             // Sent straight to the popover, so its own key handling closes it and no window
             // system has to deliver the key.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&coordinator->popover(), &escape);
         }, true },
        { "another window took the focus", [&] {
             elsewhere.show();
             elsewhere.activateWindow();
             // Moves Qt's idea of the active window directly, so the case does not depend on the
             // desktop granting the focus.
             QApplication::setActiveWindow(&elsewhere);
         }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        elsewhere.hide();
        settle();
        coordinator->statusItemClicked();
        settle();
        ASSERT_TRUE(coordinator->isPopoverOpen());
        // The popover must have had the focus before it can lose it; a popover that was never
        // active does not close on deactivation.
        QApplication::setActiveWindow(&coordinator->popover());
        settle();
        c.close();
        settle();
        ASSERT_FALSE(coordinator->isPopoverOpen());
        // The settle() before this click moved the clock by 0.1, which is still close enough to
        // the focus loss for the click to count as the one that caused it.
        coordinator->statusItemClicked();
        settle();
        EXPECT_EQ(coordinator->isPopoverOpen(), c.reopensAtOnce);
        if (!c.reopensAtOnce) {
            // With the settle() calls around it, the next click comes about 0.1 + 0.1 + 0.4 = 0.6
            // after the focus loss and must open the popover.
            fixture.advance(0.4);
            coordinator->statusItemClicked();
            settle();
            EXPECT_TRUE(coordinator->isPopoverOpen()) << "a later click opens it";
        }
        coordinator->closePopover();
        settle();
        // Moves well past the time in which a focus loss swallows a click, so this round cannot
        // affect the first click of the next.
        fixture.advance(1);
    }
}

// The previous opening's loss of focus may reach the popover only after it opened again (the
// desktop reports focus changes late); it must not close the new opening, which has not had the
// focus yet. Once it has, going elsewhere closes it.
TEST_F(MenuBarCoordinatorFlowTest, AReopenedPopoverIgnoresTheLastOpeningsLateDeactivation)
{
    make();
    QWidget elsewhere;
    elsewhere.show();
    // Another window is active before the popover opens, so the popover starts out without the
    // focus.
    QApplication::setActiveWindow(&elsewhere);
    settle();
    // No settle() follows, because running the event loop could make the popover active before the
    // late event reaches it.
    coordinator->statusItemClicked();
    MenuBarPopover& popover = coordinator->popover();
    ASSERT_TRUE(popover.isVisible());
    ASSERT_FALSE(popover.isActiveWindow()) << "the desktop has not given it the focus yet";
    // The event does not say whether the focus came or went. To the popover, which is not active,
    // it looks just like a loss of focus.
    QEvent late(QEvent::ActivationChange);
    QApplication::sendEvent(&popover, &late);
    EXPECT_TRUE(coordinator->isPopoverOpen()) << "a late deactivation closed the new opening";

    QApplication::setActiveWindow(&popover);
    ASSERT_TRUE(popover.isActiveWindow());
    // The same kind of change now closes the popover, because this opening has had the focus.
    QApplication::setActiveWindow(&elsewhere);
    EXPECT_FALSE(coordinator->isPopoverOpen()) << "going elsewhere left it open";
}

// The settings window's pages drive the same update controller as the popover, whether the
// controller arrived before the window was made or after.
TEST_F(MenuBarCoordinatorFlowTest, TheSettingsWindowGetsTheUpdateController)
{
    sim::SimUpdater updater(fixture.sim->scheduler());
    UpdateController first(fixture.sim->scheduler(), { QStringLiteral("https://updates.example.org/feed.json"), &updater, {}, nullptr });
    UpdateController second(fixture.sim->scheduler(), { QStringLiteral("https://updates.example.org/feed.json"), &updater, {}, nullptr });
    make();
    // No settings window has been opened yet, so the coordinator has to keep the controller and
    // hand it over when openSettings makes one.
    coordinator->setUpdateController(&first);
    coordinator->openSettings(SettingsTab::about);
    ASSERT_NE(coordinator->settingsWindow(), nullptr);
    EXPECT_EQ(coordinator->settingsWindow()->model().updates(), &first);

    // Now the window exists, and the replacement must reach its model at once.
    coordinator->setUpdateController(&second);
    EXPECT_EQ(coordinator->settingsWindow()->model().updates(), &second);
    // The controllers and the updater are locals and die at the end of this body, before the
    // fixture's members, so the coordinator that points at them has to go first.
    coordinator.reset();
}

} // namespace plim::test
