#pragma once

#include "app/control/AppEnvironment.h"
#include "app/control/HotkeyRoutes.h"
#include "app/control/UpdateController.h"
#include "app/foundation/Hotkey.h"
#include "app/foundation/HotkeyAction.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "platform/Log.h"
#include "platform/Platform.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace plim {

struct EffectsEnvironment;

// The application's delegate: builds the service container when launching finishes, creates the
// long-lived controllers, routes every global hot key to its action, reacts to reactivation and
// reopening, and tears the services down at quit. When the history database cannot be opened it
// tells the user in a critical alert and quits: the program's only fatal error.
//
// The long-lived controllers (the menu bar with the capture coordinator, the history panel and
// comment mode) are made by `makeControllers`, which answers the router's targets; without it,
// or before it ran, a hot key does nothing. The launch then starts the update controller, and
// only after that routes and registers the hot keys.
//
// Main thread only. The facilities and the effects environment must outlive the delegate.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Shows the critical alert modally: message, informative text, and its one button.
        std::function<void(const QString& message, const QString& informative, const QString& button)>
            showCriticalAlert;
        // Ends the program (the quit sequence runs on the way out).
        std::function<void()> terminate;
        // Makes the long-lived controllers once the container has started; answers the router's
        // targets, which the delegate keeps until quit.
        std::function<std::shared_ptr<HotkeyRoutes>(AppEnvironment&)> makeControllers;
        // Tells the user which global shortcuts another application holds.
        std::function<void(const std::vector<HotkeyAction>&)> showShortcutConflicts;
        // The build's feed and updater for the update controller; without them the program runs
        // without updates. A missing presentation shows the update-ready dialog.
        UpdateController::Configuration updates;
    };

    static inline const QString storageFailureMessage
        = QStringLiteral("Plim couldn't open its history database.");
    static inline const QString storageFailureNote = QStringLiteral("\n\nYour files were not modified.");

    AppDelegate(
        const Platform& platform, EffectsEnvironment& effects, AppEnvironment::Options options, Hooks hooks);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // The user came back to the program (or a second launch handed over): a permission granted
    // meanwhile is seen at once.
    void applicationDidBecomeActive();
    // The program was opened again while running: toggles the history panel; opens no window.
    bool applicationShouldHandleReopen();
    // Another start asked for the settings window on `tab`: closes the popover and shows the
    // window in front. Nothing before launching finished or after quit.
    void openSettings(SettingsTab tab);

    // Routes a hot key. `at` is where the pointer was when the key went down, in the screen space;
    // the keys that act where the user points act there, and where the pointer is now without it.
    void handleHotkey(const Hotkey& hotkey, std::optional<Point> at = std::nullopt);

    AppEnvironment* environment() const { return m_environment.get(); }
    AccessibilitySwitches& switches() { return m_switches; }
    // Made with the delegate and started as launching finishes, right after the controllers;
    // the menu bar and the settings window hold it.
    UpdateController& updates() { return *m_updates; }
    bool hasControllers() const { return m_routes != nullptr; }

private:
    void showStorageFailureAlert(const QString& description);

    Platform m_platform;
    EffectsEnvironment& m_effects;
    AppEnvironment::Options m_options;
    Hooks m_hooks;
    Logger m_log;
    AccessibilitySwitches m_switches;
    std::unique_ptr<AppEnvironment> m_environment;
    std::shared_ptr<HotkeyRoutes> m_routes;
    std::unique_ptr<UpdateController> m_updates;
    bool m_terminated = false;
};

} // namespace plim
