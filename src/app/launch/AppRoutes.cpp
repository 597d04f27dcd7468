#include "app/launch/AppRoutes.h"

#include "app/control/UpdateController.h"
#include "app/onboarding/TourWindowController.h"

namespace plim {

namespace {

MenuBarCoordinator::Hooks withTour(MenuBarCoordinator::Hooks hooks, TourGettingStarted& tour)
{
    hooks.onboarding.showTour = [&tour] { tour.tour().open(); };
    hooks.onboarding.closeTour = [&tour] { tour.close(); };
    return hooks;
}

MenuBarUpdates::State popoverState(const UpdateController& updates)
{
    const UpdateController::State state = updates.state();
    MenuBarUpdates::State shown;
    switch (state.kind) {
    case UpdateController::State::Kind::notConfigured:
        shown.kind = MenuBarUpdates::Kind::notConfigured;
        break;
    case UpdateController::State::Kind::idle:
        shown.kind = MenuBarUpdates::Kind::idle;
        break;
    case UpdateController::State::Kind::readyToInstall:
        shown.kind = MenuBarUpdates::Kind::readyToInstall;
        break;
    }
    shown.version = state.version;
    shown.canCheckForUpdates = updates.canCheckForUpdates();
    return shown;
}

} // namespace

AppRoutes::AppRoutes(AppEnvironment& env, FolderEvents& folderEvents, MenuBarCoordinator::Hooks hooks)
    : m_tour(env)
    , m_menuBar(std::make_unique<MenuBarCoordinator>(env, folderEvents, withTour(std::move(hooks), m_tour)))
{
}

void AppRoutes::connectUpdates(UpdateController& updates)
{
    MenuBarCoordinator* menuBar = m_menuBar.get();
    menuBar->setUpdates(MenuBarUpdates {
        [&updates] { return popoverState(updates); },
        [&updates] { updates.installNow(); },
        [&updates] { updates.checkForUpdates(); },
    });
    QObject::connect(&updates, &UpdateController::stateChanged, menuBar, [menuBar] { menuBar->updatesChanged(); });
    QObject::connect(
        &updates, &UpdateController::canCheckForUpdatesChanged, menuBar, [menuBar] { menuBar->updatesChanged(); });
}

} // namespace plim
