#pragma once

#include "app/control/HotkeyRoutes.h"
#include "app/menubar/MenuBarCoordinator.h"
#include "app/onboarding/TourGettingStarted.h"

#include <memory>

namespace plim {

class AppEnvironment;
class FolderEvents;
class UpdateController;

// Where the hot keys go: the menu bar's coordinator, which owns the capture side, comment mode,
// the history panel, the settings window and the popover. The delegate holds the routes; this
// keeps the coordinator for the life of the program, and the tour it shows.
//
// Main thread. Made once the container has started; the container and the folder events must
// outlive it.
class AppRoutes final : public HotkeyRoutes {
public:
    // The tour is this object's own: whatever `hooks` says of it is replaced.
    AppRoutes(AppEnvironment& env, FolderEvents& folderEvents, MenuBarCoordinator::Hooks hooks);

    void closePopover() override { m_menuBar->closePopover(); }
    void toggleHistoryPanel() override { m_menuBar->toggleHistoryPanel(); }
    void capture(Picture picture) override { m_menuBar->capture(picture); }
    void captureAndPaste() override { m_menuBar->captureAndPaste(); }
    void comment() override { m_menuBar->comment(); }
    void anchorRegion() override { m_menuBar->anchorRegion(); }
    void resetAim() override { m_menuBar->resetAim(); }
    void openSettings(SettingsTab tab) override { m_menuBar->openSettings(tab); }

    MenuBarCoordinator& menuBar() { return *m_menuBar; }

    // Shows the update controller's state in the popover and sends it the popover's requests; the
    // controller must outlive this object.
    void connectUpdates(UpdateController& updates);

private:
    // Before the coordinator, so it outlives the coordinator's hooks into it.
    TourGettingStarted m_tour;
    std::unique_ptr<MenuBarCoordinator> m_menuBar;
};

} // namespace plim
