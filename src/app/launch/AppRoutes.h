#pragma once

#include "app/control/HotkeyRoutes.h"
#include "app/menubar/MenuBarCoordinator.h"
#include "app/onboarding/PermissionGuideController.h"
#include "app/onboarding/TourGettingStarted.h"

#include <memory>

namespace plim {

class AppEnvironment;
class FolderEvents;
class UpdateController;

// Where the hot keys go: the menu bar's coordinator, which owns the capture side, comment mode,
// the history panel, the settings window and the popover, and runs the getting-started flow
// through the permission guide and the tour kept here. The guide is also the container's route
// for a missing permission: the capture side, the permission watcher and the settings window's
// Privacy page open it there.
//
// Main thread. Made once the container has started; the container and the folder events must
// outlive it.
class AppRoutes final : public HotkeyRoutes {
public:
    // The guide and the tour are this object's own: whatever `hooks` says of them is replaced.
    AppRoutes(AppEnvironment& env, FolderEvents& folderEvents, MenuBarCoordinator::Hooks hooks = {});
    ~AppRoutes() override;

    void closePopover() override { m_menuBar->closePopover(); }
    void toggleHistoryPanel() override { m_menuBar->toggleHistoryPanel(); }
    void capture(Picture picture, std::optional<Point> at) override { m_menuBar->capture(picture, at); }
    void captureAndPaste(std::optional<Point> at) override { m_menuBar->captureAndPaste(at); }
    void comment() override { m_menuBar->comment(); }
    void anchorRegion(std::optional<Point> at) override { m_menuBar->anchorRegion(at); }
    void resetAim() override { m_menuBar->resetAim(); }
    void openSettings(SettingsTab tab) override { m_menuBar->openSettings(tab); }

    MenuBarCoordinator& menuBar() { return *m_menuBar; }
    PermissionGuideController& permissionGuide() { return *m_guide; }
    TourGettingStarted& tour() { return m_tour; }
    CaptureControllers& captureControllers() { return m_menuBar->captureControllers(); }
    // None before the first opening.
    SettingsWindow* settingsWindow() const { return m_menuBar->settingsWindow(); }

    // Shows the update controller's state in the popover and the settings window and sends it
    // their requests; the controller must outlive this object.
    void connectUpdates(UpdateController& updates);

private:
    AppEnvironment& m_env;
    // Before the coordinator, so they outlive everything that opens them.
    std::unique_ptr<PermissionGuideController> m_guide;
    TourGettingStarted m_tour;
    std::unique_ptr<MenuBarCoordinator> m_menuBar;
};

} // namespace plim
