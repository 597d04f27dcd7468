/*
 * Runs the program from launch to quit in a fixed order: container, controllers, update
 * controller, then hot keys. A pressed key travels from the container's hot-key service through a
 * closure to handleHotkey, which picks the call on the routes. Quitting takes the chain apart from
 * the key end, so that no press arrives while the services shut down. The container and the routes
 * stay null until launching makes them, and the entry points test for that.
 */
#include "app/launch/AppDelegate.h"

#include "app/menubar/UpdateReadyDialog.h"
#include "model/CoordinateSpace.h"
#include "model/Error.h"
#include "platform/Screens.h"

namespace plim {

AppDelegate::AppDelegate(
    const Platform& platform, EffectsEnvironment& effects, AppEnvironment::Options options, Hooks hooks)
    : m_platform(platform)
    , m_effects(effects)
    , m_options(std::move(options))
    , m_hooks(std::move(hooks))
    , m_log(platform.log, QStringLiteral("app"))
    , m_switches(platform.accessibility, platform.workspace, platform.scheduler)
{
    // Moved out of the stored hooks, so m_hooks.updates must not be read after this.
    UpdateController::Configuration updates = std::move(m_hooks.updates);
    if (!updates.presentReady) {
        // The closure holds the workspace and not the constructor's argument, because it may run
        // long after the constructor has returned.
        Workspace& workspace = platform.workspace;
        updates.presentReady = [&workspace](const QString& version, const std::optional<QUrl>& releaseNotesURL) {
            UpdateReadyDialog dialog(version, releaseNotesURL, workspace);
            return dialog.runModal();
        };
    }
    m_updates = std::make_unique<UpdateController>(platform.scheduler, std::move(updates));
}

AppDelegate::~AppDelegate()
{
    // Controllers hold the container by reference.
    m_routes.reset();
    m_environment.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // A repeated call must not build a second container: the options were moved into the first.
    if (m_environment) {
        return;
    }
    // If the constructor throws, m_environment stays null and the launch stops here, before
    // updates or hot keys are started.
    try {
        m_environment
            = std::make_unique<AppEnvironment>(m_platform, m_effects, m_switches, std::move(m_options));
    } catch (const std::exception& error) {
        const QString description = QString::fromUtf8(error.what());
        m_log.fault(QStringLiteral("Failed to open storage: %1").arg(description));
        showStorageFailureAlert(description);
        return;
    }
    m_environment->start();
    if (m_hooks.makeControllers) {
        m_routes = m_hooks.makeControllers(*m_environment);
    }
    // Checks for updates start once the controllers that show them are there, before the keys.
    m_updates->start();
    // The router reaches the controllers weakly: once they are gone, a hot key does nothing.
    std::weak_ptr<HotkeyRoutes> routes = m_routes;
    m_environment->hotkeys().onHotkey = [this, routes](Hotkey hotkey, std::optional<Point> location) {
        if (routes.expired()) {
            return;
        }
        std::optional<Point> at;
        if (location) {
            // The screen height is asked for at each press, so a change of displays since
            // launching is taken into account.
            at = toScreenSpace(*location, m_platform.screens.firstScreenHeight());
        }
        handleHotkey(hotkey, at);
    };
    // Registered only after onHotkey is set, so the first press already finds its handler.
    // Conflicts are logged and shown, but do not stop the launch.
    const std::vector<HotkeyAction> conflicts = m_environment->hotkeys().registerAll();
    if (!conflicts.empty()) {
        m_log.notice(QStringLiteral("global shortcuts taken: %1").arg(conflicts.size()));
        if (m_hooks.showShortcutConflicts) {
            m_hooks.showShortcutConflicts(conflicts);
        }
    }
}

void AppDelegate::showStorageFailureAlert(const QString& description)
{
    if (m_hooks.showCriticalAlert) {
        m_hooks.showCriticalAlert(
            storageFailureMessage, description + storageFailureNote, QStringLiteral("Quit"));
    }
    if (m_hooks.terminate) {
        m_hooks.terminate();
    }
}

void AppDelegate::applicationWillTerminate()
{
    // The quit sequence runs once; later calls return here.
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    if (m_environment) {
        // Keys go first, then their handler, and only then the services the handler's actions rely
        // on.
        m_environment->hotkeys().unregisterAll();
        m_environment->hotkeys().onHotkey = nullptr;
        m_environment->shutdown();
    }
    // The controllers' monitors and taps end with them.
    m_routes.reset();
    // Done even when the container was never built, since the switches belong to the delegate
    // itself.
    m_switches.restoreSwitches();
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_environment) {
        m_environment->permissions().refresh();
    }
}

bool AppDelegate::applicationShouldHandleReopen()
{
    if (m_routes) {
        m_routes->closePopover();
        m_routes->toggleHistoryPanel();
    }
    return false;
}

void AppDelegate::openSettings(SettingsTab tab)
{
    const std::shared_ptr<HotkeyRoutes> routes = m_routes;
    if (!routes || m_terminated) {
        return;
    }
    routes->closePopover();
    routes->openSettings(tab);
}

void AppDelegate::handleHotkey(const Hotkey& hotkey, std::optional<Point> at)
{
    // The local copy keeps the routes alive through the calls below, even if one of them leads to
    // the quit sequence, which resets m_routes.
    const std::shared_ptr<HotkeyRoutes> routes = m_routes;
    if (!routes) {
        return;
    }
    switch (hotkey.kind()) {
    case Hotkey::Kind::global:
        routes->closePopover();
        // History is the one global action told apart; every other one captures without a picture.
        if (hotkey.action() == HotkeyAction::showHistory) {
            routes->toggleHistoryPanel();
        } else {
            routes->capture(HotkeyRoutes::Picture::without, at);
        }
        return;
    case Hotkey::Kind::aim:
    case Hotkey::Kind::selection:
        // Hot keys of the aim and selection kinds must carry an aim key, since it is read here
        // without a test.
        switch (*hotkey.aimKey()) {
        case AimKey::copy:
            routes->closePopover();
            routes->capture(HotkeyRoutes::Picture::without, at);
            return;
        case AimKey::copyWithScreenshot:
            routes->closePopover();
            routes->capture(HotkeyRoutes::Picture::with, at);
            return;
        // From here on the popover is not closed by the delegate; what happens to it is left to
        // the route.
        case AimKey::region:
            routes->anchorRegion(at);
            return;
        case AimKey::paste:
            routes->captureAndPaste(at);
            return;
        case AimKey::comment:
            routes->comment();
            return;
        }
        return;
    case Hotkey::Kind::cancelSelection:
        routes->resetAim();
        return;
    }
}

} // namespace plim
