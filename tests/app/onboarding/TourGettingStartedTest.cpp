/*
 * Checks when the getting-started tour may open and what finishing it records. Each test builds an
 * environment from the startup fixture, sets whether the permission setup is completed and opens
 * the tour with scripted video players, so no clip is played. Arriving at the last page, not
 * closing the window, is what marks the onboarding as completed.
 */
#include "app/onboarding/TourGettingStarted.h"
#include "app/onboarding/TourWindow.h"
#include "app/onboarding/TourWindowController.h"
#include "app/onboarding/TourVideoTestSupport.h"
#include "app/support/StartupFixture.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

// Each call of the factory makes a new player with a record of its own, which these tests do not
// read.
TourVideoView::PlayerFactory scriptedPlayers()
{
    return [] { return std::make_unique<test::ScriptedVideoPlayer>(std::make_shared<test::ScriptedVideoPlayer::Record>()); };
}

TEST(TourGettingStartedTest, OpensTheTourOnlyOnceThePermissionsAreSetUp)
{
    struct Case {
        const char* name;
        bool setupCompleted;
        bool trusted;
        bool opens;
    };
    const std::vector<Case> cases {
        { "set up and trusted", true, true, true },
        { "set up, then accessibility withdrawn", true, false, false },
        { "setup not finished", false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StartupFixture fixture;
        // Set before the environment is made, so that it already starts with this trust.
        fixture.sim->permissions().setTrusted(c.trusted);
        const auto env = fixture.makeEnvironment();
        env->settings().setHasCompletedPermissionSetup(c.setupCompleted);
        TourGettingStarted gettingStarted(*env, scriptedPlayers());
        EXPECT_EQ(gettingStarted.open(), c.opens);
        EXPECT_EQ(gettingStarted.tour().isOpen(), c.opens);
    }
}

TEST(TourGettingStartedTest, ArrivingAtTheLastPageCompletesTheOnboarding)
{
    test::StartupFixture fixture;
    const auto env = fixture.makeEnvironment();
    env->settings().setHasCompletedPermissionSetup(true);
    TourGettingStarted gettingStarted(*env, scriptedPlayers());
    ASSERT_TRUE(gettingStarted.open());
    TourModel& model = gettingStarted.tour().model();
    // History is the page before the last, so the jump must not complete anything yet; the forward
    // arrow then takes the final step.
    model.jump(TourStep::history);
    EXPECT_FALSE(env->settings().hasCompletedOnboarding());
    gettingStarted.tour().window().onArrow(true);
    EXPECT_TRUE(env->settings().hasCompletedOnboarding());
    // The flag must also reach the stored defaults, not just the settings object.
    EXPECT_EQ(fixture.sim->defaultsStore().values().at(QStringLiteral("onboarding.completed")), DefaultsValue(true));

    // Closing and opening again starts over, and the tour stays the same one.
    TourWindowController* first = &gettingStarted.tour();
    gettingStarted.tour().close();
    ASSERT_TRUE(gettingStarted.open());
    EXPECT_EQ(&gettingStarted.tour(), first);
    // The model reference taken before closing is still good, because the tour object was kept.
    EXPECT_EQ(model.currentStep(), TourStep::aim);
}

} // namespace
} // namespace plim
