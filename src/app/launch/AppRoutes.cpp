/*
 * Joins the permission guide, the tour and the menu bar's coordinator to each other and to the
 * container, mostly through small closures. The guide is made first and registered with the
 * container, and the coordinator follows with its onboarding hooks pointing at guide and tour.
 * Permission work that may block goes to a background thread, and its answer comes back through
 * the main queue. The update controller is connected in a separate step, after construction: the
 * coordinator gets closures to read its state and send requests, and is told when that state
 * changes.
 */
#include "app/launch/AppRoutes.h"

#include "app/control/AppEnvironment.h"
#include "app/control/UpdateController.h"
#include "app/onboarding/ProgramDesktopEntry.h"
#include "app/onboarding/TourWindowController.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace plim {

namespace {

// Turns the Accessibility switch off and on on a background thread, answering on the main queue;
// the guide gives up waiting after its own time-out.
PermissionGuideModel::ResetEntry resetOffTheMainThread(const Platform& platform)
{
    // The closure keeps a reference to the platform, which must live as long as whoever holds the
    // closure.
    return [&platform](std::function<void(PermissionGuideModel::ResetResult)> done) {
        // Picked out before the task is posted, so the background thread carries just the service
        // it uses and the queue it answers on.
        Permissions& permissions = platform.permissions;
        SerialQueue& main = platform.scheduler.main();
        platform.scheduler.postBackground([&permissions, &main, done = std::move(done)] {
            const bool on = permissions.resetAccessibility();
            // `done` is run by the main queue alone, so whatever it changes is not touched from
            // the background thread.
            main.post([on, done] {
                done(on ? PermissionGuideModel::ResetResult { PermissionGuideModel::ResetResult::Kind::done, {} }
                        : PermissionGuideModel::ResetResult { PermissionGuideModel::ResetResult::Kind::failed,
                              QStringLiteral("the accessibility bus stayed off") });
            });
        });
    };
}

// Looks for the applications Plim cannot read yet on a background thread, answering on the main
// queue.
PermissionGuideModel::ApplicationScan scanOffTheMainThread(const Platform& platform)
{
    return [&platform](std::function<void(UnreadableApplications::Report)> done) {
        Accessibility& accessibility = platform.accessibility;
        Workspace& workspace = platform.workspace;
        SerialQueue& main = platform.scheduler.main();
        platform.scheduler.postBackground([&accessibility, &workspace, &main, done = std::move(done)] {
            UnreadableApplications::Report report
                = UnreadableApplications::scan(accessibility, workspace, workspace.currentProcessIdentifier());
            // The background task has finished with the report, so it is moved into the answer
            // rather than copied.
            main.post([report = std::move(report), done] { done(report); });
        });
    };
}

// Where a desktop entry written for this program goes: the per-user runtime folder.
QString runtimeFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is treated as unset, because it would depend on the current
    // folder; Qt's own runtime location is used instead.
    if (runtime.isEmpty() || QDir::isRelativePath(runtime)) {
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    // No runtime folder gives an empty string; adding the suffix anyway would name /Plim at the
    // root of the file system.
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/Plim");
}

// Replaces four onboarding hooks and passes all others through. The closures hold the guide and
// the tour by reference, so both must outlive the coordinator that receives the result.
MenuBarCoordinator::Hooks withOnboarding(
    MenuBarCoordinator::Hooks hooks, PermissionGuideController& guide, TourGettingStarted& tour)
{
    hooks.onboarding.openPermissionGuide
        = [&guide](std::optional<Permission> focus, std::function<void(bool)> completion) {
              guide.open(focus, std::move(completion));
          };
    hooks.onboarding.closePermissionGuide = [&guide] { guide.close(); };
    hooks.onboarding.showTour = [&tour] { tour.tour().open(); };
    hooks.onboarding.closeTour = [&tour] { tour.close(); };
    return hooks;
}

// Translates the controller's state into the popover's own type. Whether a check is possible is
// not part of that state and is asked for separately. The switch has no default, so a compiler
// that warns about enums can point out a kind added later.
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

// The guide and the tour are made in the initializer list, but the coordinator has to wait for the
// body, where the container first learns its route to the guide. The guide's actions hold the
// container and its platform by reference.
AppRoutes::AppRoutes(AppEnvironment& env, FolderEvents& folderEvents, MenuBarCoordinator::Hooks hooks)
    : m_env(env)
    , m_guide(std::make_unique<PermissionGuideController>(env.platform(), env.permissions(), env.settings(),
          PermissionGuideController::Options {
              PermissionGuideModel::Actions { [&env] { env.relaunchApp(); }, resetOffTheMainThread(env.platform()),
                  scanOffTheMainThread(env.platform()) },
              ProgramDesktopEntry::locate(
                  env.platform().workspace, QCoreApplication::applicationFilePath(), runtimeFolder()) }))
    , m_tour(env)
{
    // The closures take the plain pointer: the guide stays at one address for as long as m_guide
    // holds it, and the destructor withdraws them from the container.
    PermissionGuideController* guide = m_guide.get();
    m_env.setPermissionGuide(AppEnvironment::PermissionGuideRoute {
        [guide](std::optional<Permission> focus, std::function<void(bool)> completion) {
            guide->open(focus, std::move(completion));
        },
        [guide] { return guide->isOpen(); } });
    QObject::connect(
        guide, &PermissionGuideController::openChanged, &m_env, &AppEnvironment::permissionGuideOpenChanged);
    // The coordinator may run the getting-started flow as it is made, so the route comes first.
    m_menuBar = std::make_unique<MenuBarCoordinator>(env, folderEvents, withOnboarding(std::move(hooks), *m_guide, m_tour));
}

AppRoutes::~AppRoutes()
{
    // The coordinator goes first, while the guide and the tour its hooks refer to still exist. The
    // container's route is then emptied, because its closures point at the guide, which is
    // destroyed with the members right after this body.
    m_menuBar.reset();
    m_env.setPermissionGuide({});
}

void AppRoutes::connectUpdates(UpdateController& updates)
{
    MenuBarCoordinator* menuBar = m_menuBar.get();
    // Set before the signals are connected, so a change that arrives later finds the closures in
    // place. They refer to the controller, not to a copy of its state, so each call reads the
    // state of that moment.
    menuBar->setUpdates(MenuBarUpdates {
        [&updates] { return popoverState(updates); },
        [&updates] { updates.installNow(); },
        [&updates] { updates.checkForUpdates(); },
    });
    // Both signals lead to the same call, because popoverState combines the values behind both.
    // The coordinator is the context object, so Qt drops the connections when it is destroyed and
    // the captured pointer is not used afterwards.
    QObject::connect(&updates, &UpdateController::stateChanged, menuBar, [menuBar] { menuBar->updatesChanged(); });
    QObject::connect(
        &updates, &UpdateController::canCheckForUpdatesChanged, menuBar, [menuBar] { menuBar->updatesChanged(); });
    menuBar->setUpdateController(&updates);
}

} // namespace plim
