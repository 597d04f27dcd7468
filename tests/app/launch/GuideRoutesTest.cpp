#include "app/launch/AppRoutes.h"
#include "app/onboarding/TourWindowController.h"
#include "app/settings/SettingsWindow.h"

#include "app/support/StartupFixture.h"
#include "platform/sim/SimFolderEvents.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

using Flow = PermissionGuideFlow;

// The routes over the whole program on the simulated desktop: who opens the permission guide.
class GuideRoutesTest : public testing::Test {
protected:
    explicit GuideRoutesTest(std::map<QString, DefaultsValue> defaults = {})
        : m_fixture(std::move(defaults))
    {
    }

    ~GuideRoutesTest() override
    {
        m_routes.reset();
        if (m_environment) {
            m_environment->shutdown();
        }
        m_environment.reset();
    }

    // `onboarded`: the user has been through the tour once, so the start runs no getting-started
    // flow of its own.
    // `consented`: the user has already answered whether to keep a history.
    AppRoutes& start(bool accessibility, bool onboarded = true, bool consented = false)
    {
        m_fixture.sim->permissions().setTrusted(accessibility);
        m_fixture.sim->accessibility().setTrusted(accessibility);
        m_environment = m_fixture.makeEnvironment();
        m_environment->settings().setHasCompletedOnboarding(onboarded);
        if (consented) {
            m_environment->settings().resolveConsent(true, false);
        }
        m_environment->start();
        m_routes = std::make_unique<AppRoutes>(*m_environment, m_folderEvents);
        return *m_routes;
    }

    test::StartupFixture m_fixture;
    sim::SimFolderEvents m_folderEvents;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<AppRoutes> m_routes;
};

TEST_F(GuideRoutesTest, EveryRouteForAMissingPermissionOpensTheOneGuide)
{
    AppRoutes& routes = start(false);
    EXPECT_FALSE(m_environment->isPermissionGuideOpen());

    m_environment->openPermissionGuide(Permission::accessibility);
    EXPECT_TRUE(routes.permissionGuide().isOpen());
    EXPECT_TRUE(m_environment->isPermissionGuideOpen());
    routes.permissionGuide().close();

    // The settings window's Privacy page.
    routes.openSettings(SettingsTab::privacy);
    ASSERT_NE(routes.settingsWindow(), nullptr);
    routes.settingsWindow()->model().openPermissionGuide(Permission::screenRecording);
    EXPECT_TRUE(routes.permissionGuide().isOpen());
    routes.permissionGuide().close();
    routes.settingsWindow()->model().openPermissionGuide(Permission::accessibility);
    EXPECT_TRUE(routes.permissionGuide().isOpen());
    EXPECT_EQ(routes.permissionGuide().model().state(), Flow::State(Flow::Step { Permission::accessibility, false }));
}

TEST_F(GuideRoutesTest, AFirstStartOpensTheGuideAndItsFinishCompletesTheSetup)
{
    // The tour follows the guide; it plays its clips through the backend the program picks.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    AppRoutes& routes = start(false, false, true);
    // The status icon's getting-started flow opened the guide as the routes were made.
    ASSERT_TRUE(routes.permissionGuide().isOpen());
    EXPECT_FALSE(m_environment->settings().hasCompletedPermissionSetup());

    // The user turns Accessibility on. The text editor, open all along, shows nothing on the bus:
    // the guide names it and waits for the user to end it.
    m_fixture.sim->permissions().setTrusted(true);
    m_fixture.sim->accessibility().setTrusted(true);
    m_fixture.advance(0.25 + 0.3 + 2);
    ASSERT_TRUE(routes.permissionGuide().isOpen());
    EXPECT_EQ(routes.permissionGuide().view().appsAdvice(),
        QStringLiteral("Quit and reopen Text Editor so Plim can read it."));
    QPushButton* next = routes.permissionGuide().view().button(QStringLiteral("Continue to tour"));
    ASSERT_NE(next, nullptr);
    next->click();
    EXPECT_FALSE(routes.permissionGuide().isOpen());
    EXPECT_TRUE(m_environment->settings().hasCompletedPermissionSetup());
}

// A first start on this desktop, whose accessibility switch announces every change, which lets
// every program take screen pictures and hands each copy over as it is made: while the guide
// waits on the switch, nothing of the program's wakes on the main thread, and turning the switch
// on still moves the guide on.
TEST_F(GuideRoutesTest, TheGuideWaitingOnTheSwitchWakesNothing)
{
    m_fixture.sim->permissions().setAnnouncesAccessibilityChanges(true);
    m_fixture.sim->permissions().setCanWithholdScreenCapture(false);
    m_fixture.sim->pasteboard().handChangesOver();
    AppRoutes& routes = start(false, false, true);
    ASSERT_TRUE(routes.permissionGuide().isOpen());
    // Past the start: its first reads and notices done.
    m_fixture.advance(10);

    const int keyReads = m_fixture.sim->eventSystem().modifierFlagReads();
    const std::optional<double> next = m_fixture.sim->scheduler().secondsUntilNextTask();
    EXPECT_TRUE(!next || *next > 60) << "something runs in " << *next << " s";
    m_fixture.advance(60);
    EXPECT_EQ(m_fixture.sim->eventSystem().modifierFlagReads(), keyReads);

    m_fixture.sim->accessibility().setTrusted(true);
    m_fixture.sim->permissions().setTrusted(true); // the switch's signal
    m_fixture.advance(0.3 + 1);
    EXPECT_EQ(routes.permissionGuide().model().state(), Flow::State(Flow::Done {}));
}

TEST_F(GuideRoutesTest, AFirstStartLeadsThroughTheGuideAndItsQuestionIntoTheTour)
{
    // The tour plays its clips through the backend the program itself picks.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    AppRoutes& routes = start(false, false);
    // The status icon's getting-started flow opened the guide as the routes were made.
    ASSERT_TRUE(routes.permissionGuide().isOpen());
    ASSERT_EQ(m_environment->settings().historyConsent(), HistoryConsent::undecided);

    // Accessibility is turned on; the guide then asks, once, whether to keep a history.
    m_fixture.sim->permissions().setTrusted(true);
    m_fixture.sim->accessibility().setTrusted(true);
    m_fixture.advance(0.25 + 0.3 + 2);
    QPushButton* keep = routes.permissionGuide().view().button(QStringLiteral("Keep history"));
    ASSERT_NE(keep, nullptr);
    keep->click();
    m_fixture.advance(1);

    EXPECT_EQ(m_environment->settings().historyConsent(), HistoryConsent::keep);
    EXPECT_FALSE(routes.permissionGuide().isOpen());
    EXPECT_TRUE(m_environment->settings().hasCompletedPermissionSetup());
    EXPECT_TRUE(routes.tour().tour().isOpen());
    EXPECT_FALSE(m_environment->settings().hasCompletedOnboarding());
}

// Once the user has been through the onboarding, a start opens no guide, whatever is missing:
// the status icon and its menu say what is.
TEST_F(GuideRoutesTest, AStartAfterTheOnboardingOpensNoGuide)
{
    struct Case {
        const char* name;
        bool accessibility;
        bool setUp;
    };
    const std::vector<Case> cases = {
        { "the bus off after the setup", false, true },
        { "the bus off and the setup never finished", false, false },
        { "everything granted", true, true },
    };
    for (const Case& c : cases) {
        m_routes.reset();
        if (m_environment) {
            m_environment->shutdown();
        }
        m_environment.reset();
        m_fixture.sim->permissions().setTrusted(c.accessibility);
        m_fixture.sim->accessibility().setTrusted(c.accessibility);
        m_environment = m_fixture.makeEnvironment();
        m_environment->settings().setHasCompletedOnboarding(true);
        m_environment->settings().setHasCompletedPermissionSetup(c.setUp);
        m_environment->start();
        m_routes = std::make_unique<AppRoutes>(*m_environment, m_folderEvents);
        m_fixture.advance(1);
        EXPECT_FALSE(m_routes->permissionGuide().isOpen()) << c.name;
    }
}

TEST_F(GuideRoutesTest, TheRouteGoesWithTheRoutes)
{
    start(false);
    m_routes.reset();
    m_environment->openPermissionGuide(Permission::accessibility); // must not reach a gone guide
    EXPECT_FALSE(m_environment->isPermissionGuideOpen());
}

} // namespace
} // namespace plim
