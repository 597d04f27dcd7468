/*
 * Drives the permission guide's controller against simulated settings windows, permissions and
 * time, and checks where its panel stands, what it shows and when its completion is called. The
 * fixture starts with Accessibility off and Screen Recording granted; a test then changes the
 * simulated desktop and advances the scheduler so that the guide can notice. Positions are read
 * from the panel's geometry, while steps and docking are read from the model behind it. Closing,
 * completing and relaunching are separate events here, and their order is part of what is checked.
 */
#include "GuideFixture.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Flow = PermissionGuideFlow;
using Page = Permissions::SettingsPage;

class PermissionGuideControllerTest : public testing::Test {
protected:
    PermissionGuideController& guide() { return *m_guide.controller; }
    std::vector<Page> pages() { return m_guide.sim.permissions().openedPages(); }

    test::GuideFixture m_guide;
};

TEST_F(PermissionGuideControllerTest, OpenShowsTheGuideAtTheBottomCentreWithoutSettingsWindow)
{
    guide().open(Permission::accessibility);
    ASSERT_TRUE(guide().isOpen());
    EXPECT_TRUE(guide().panel().isVisible());
    EXPECT_EQ(guide().model().dock(), Flow::Dock::fallback);
    // The simulated screen: 1440 × 900, its visible frame 875 high from the bottom.
    const QRect frame = guide().panel().geometry();
    EXPECT_EQ(frame.width(), PermissionGuideView::panelWidth);
    EXPECT_EQ(frame.x(), 720 - PermissionGuideView::panelWidth / 2);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: the panel's lower edge
    // lies at 876, 24 pixels above the screen's end.
    EXPECT_EQ(frame.bottom() + 1, 900 - 24);
    EXPECT_TRUE(guide().panel().isFloating());
}

TEST_F(PermissionGuideControllerTest, ThePanelStandsInsideTheSettingsWindowAndFollowsIt)
{
    m_guide.showSettingsWindow(Rect(100, 50, 900, 700), true);
    guide().open(std::nullopt);
    EXPECT_EQ(guide().model().dock(), Flow::Dock::inside);
    QRect frame = guide().panel().geometry();
    // The window spans x from 100 to 1000 and y from 50 to 750, so a margin of 10 puts the panel's
    // lower right corner at 990, 740.
    EXPECT_EQ(frame.right() + 1, 1000 - 10);
    EXPECT_EQ(frame.bottom() + 1, 750 - 10);

    // The window moves; the fast poll follows it.
    WindowInfo moved;
    moved.windowNumber = 77;
    moved.ownerPID = test::GuideFixture::settingsPid;
    moved.bounds = Rect(200, 80, 900, 700);
    m_guide.sim.screens().setWindows({ moved });
    m_guide.advance(0.05);
    frame = guide().panel().geometry();
    EXPECT_EQ(frame.right() + 1, 1100 - 10);
    EXPECT_EQ(frame.bottom() + 1, 780 - 10);

    // The settings quit: back to the bottom of the screen.
    m_guide.sim.screens().setWindows({});
    m_guide.sim.workspace().setFrontmost(std::nullopt);
    m_guide.sim.workspace().quit(test::GuideFixture::settingsPid);
    m_guide.advance(0.05);
    EXPECT_EQ(guide().model().dock(), Flow::Dock::fallback);
}

TEST_F(PermissionGuideControllerTest, ADialogOfTheSettingsKeepsTheGuideFromFloatingAboveIt)
{
    m_guide.showSettingsWindow(Rect(100, 50, 900, 700), false);
    WindowInfo main;
    main.windowNumber = 77;
    main.ownerPID = test::GuideFixture::settingsPid;
    main.bounds = Rect(100, 50, 900, 700);
    WindowInfo dialog = main;
    dialog.windowNumber = 78;
    dialog.bounds = Rect(300, 200, 400, 300);
    m_guide.sim.screens().setWindows({ dialog, main });
    guide().open(std::nullopt);
    EXPECT_FALSE(guide().panel().isFloating());
    m_guide.sim.screens().setWindows({ main });
    m_guide.sim.workspace().switchSpace();
    // No virtual time passes, so the panel has to float again because of the space switch and not
    // by waiting for a later poll.
    m_guide.advance(0);
    EXPECT_TRUE(guide().panel().isFloating());
}

TEST_F(PermissionGuideControllerTest, OpenOnAnOpenStepRestartsOnlyForAnotherMissingFocus)
{
    // With both permissions missing the guide can be sent to either step, which the focus on
    // Screen Recording below relies on.
    m_guide.sim.permissions().setScreenCaptureGranted(false);
    guide().open(std::nullopt);
    ASSERT_EQ(guide().model().state(), Flow::State(Flow::Step { Permission::accessibility, false }));
    ASSERT_EQ(pages().size(), 1u);

    guide().open(std::nullopt);
    EXPECT_EQ(pages(), (std::vector<Page> { Page::accessibility, Page::accessibility }));

    guide().open(Permission::screenRecording);
    EXPECT_EQ(guide().model().state(), Flow::State(Flow::Step { Permission::screenRecording, false }));

    // Screen Recording granted: a focus on it only reopens the current step's page.
    m_guide.sim.permissions().setScreenCaptureGranted(true);
    m_guide.sim.permissions().setTrusted(false);
    guide().close();
    guide().open(std::nullopt);
    const std::size_t before = pages().size();
    guide().open(Permission::screenRecording);
    EXPECT_EQ(guide().model().state(), Flow::State(Flow::Step { Permission::accessibility, false }));
    // The count was taken after the plain open, so + 1 is the page this focused open adds; it is
    // still Accessibility's, as that is the step in progress.
    EXPECT_EQ(pages().size(), before + 1);
    EXPECT_EQ(pages().back(), Page::accessibility);
}

TEST_F(PermissionGuideControllerTest, OnlyTheLastCompletionIsCalledAndNeverAfterAClose)
{
    std::vector<std::string> calls;
    guide().open(std::nullopt, [&](bool relaunching) { calls.push_back(relaunching ? "first:relaunch" : "first"); });
    guide().open(std::nullopt, [&](bool relaunching) { calls.push_back(relaunching ? "second:relaunch" : "second"); });
    guide().open(std::nullopt);
    EXPECT_TRUE(guide().model().continuesToTour()) << "an open without completion keeps the earlier one";

    m_guide.settings->resolveConsent(true, false);
    m_guide.sim.permissions().setTrusted(true);
    // One poll to see the grant, then the 0.3 s for which the step shows it before the finish page
    // comes.
    m_guide.advance(Flow::pollInterval + 0.3);
    ASSERT_EQ(guide().model().state(), Flow::State(Flow::Done {}));
    guide().model().finish();
    EXPECT_EQ(calls, std::vector<std::string> { "second" });
    EXPECT_FALSE(guide().isOpen());
    EXPECT_FALSE(guide().panel().isVisible());
    EXPECT_FALSE(guide().model().isPolling());

    // A completion dropped by a close is never called.
    calls.clear();
    guide().open(std::nullopt, [&](bool) { calls.push_back("dropped"); });
    guide().close();
    guide().close();
    EXPECT_FALSE(guide().model().continuesToTour());
    guide().open(std::nullopt);
    // The guide ends normally here, so an empty list shows that the close discarded the callback
    // rather than postponing it.
    guide().model().finish();
    EXPECT_TRUE(calls.empty());
}

TEST_F(PermissionGuideControllerTest, QuitAndReopenOnTheFinishPageClosesThenCompletesThenRelaunches)
{
    m_guide.sim.permissions().setTrusted(true);
    m_guide.settings->resolveConsent(true, false);
    std::vector<std::string> order;
    // The callback looks at the state of things at the moment it is called: the panel must be
    // hidden already and the relaunch count still 0. The count of 1 checked at the end therefore
    // comes after it.
    guide().open(std::nullopt, [&](bool relaunching) {
        order.push_back(guide().panel().isVisible() ? "completed while shown" : "completed after close");
        EXPECT_TRUE(relaunching);
        EXPECT_EQ(m_guide.relaunches, 0);
    });
    guide().model().quitAndReopen();
    EXPECT_EQ(order, std::vector<std::string> { "completed after close" });
    EXPECT_EQ(m_guide.relaunches, 1);
}

TEST_F(PermissionGuideControllerTest, TheBackButtonClosesWithoutCompleting)
{
    bool completed = false;
    guide().open(std::nullopt, [&](bool) { completed = true; });
    // Stands for the back button: the controller has set this callback on its model.
    guide().model().onClose();
    EXPECT_FALSE(guide().isOpen());
    EXPECT_FALSE(completed);
    // Closed, nothing polls any more.
    const int checks = m_guide.sim.permissions().trustChecks();
    m_guide.advance(5);
    EXPECT_EQ(m_guide.sim.permissions().trustChecks(), checks);
}

} // namespace
} // namespace plim
