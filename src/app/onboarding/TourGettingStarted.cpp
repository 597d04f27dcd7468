/*
 * Opens the tour only when the stored permission setup and a fresh reading of the accessibility
 * permission both allow it, building the tour window on first demand and keeping it for later
 * openings.
 */
#include "app/onboarding/TourGettingStarted.h"

#include "app/control/AppEnvironment.h"
#include "app/onboarding/TourWindowController.h"
#include "effects/EffectsEnvironment.h"
#include "platform/Scheduler.h"

namespace plim {

TourGettingStarted::TourGettingStarted(AppEnvironment& env, TourVideoView::PlayerFactory players)
    : m_env(env)
    , m_players(std::move(players))
{
}

TourGettingStarted::~TourGettingStarted() = default;

bool TourGettingStarted::open()
{
    PermissionManager& permissions = m_env.permissions();
    // Read again before the test below, so that a grant given or withdrawn since the last reading
    // counts.
    permissions.refresh();
    if (!m_env.settings().hasCompletedPermissionSetup()
        || permissions.accessibility() != PermissionStatus::granted) {
        return false;
    }
    tour().open();
    return true;
}

TourWindowController& TourGettingStarted::tour()
{
    if (!m_tour) {
        const Platform& platform = m_env.platform();
        EffectsEnvironment& effects = m_env.effects();
        AppSettings& settings = m_env.settings();
        // The callback keeps a reference to the settings, so they must live as long as the tour.
        // Being told twice does no harm: it stores true again.
        m_tour = std::make_unique<TourWindowController>(
            TourWindowController::Facilities { settings, platform.hotKeys,
                KitMotion(effects.clock, effects.scheduler.main(), effects.preferences), platform.screens,
                platform.eventSystem, m_players },
            [&settings] { settings.setHasCompletedOnboarding(true); });
    }
    return *m_tour;
}

void TourGettingStarted::close()
{
    if (m_tour) {
        m_tour->close();
    }
}

} // namespace plim
