#pragma once

#include "app/control/CaptureControllers.h"
#include "app/control/HotkeyRoutes.h"
#include "app/commenting/CommentMode.h"
#include "app/history/ClipboardPanelController.h"
#include "app/onboarding/PermissionGuideController.h"
#include "app/settings/SettingsWindow.h"

#include <memory>

namespace plim {

class AppEnvironment;

// The windows and controllers the hot keys reach, wired together: the capture side answers the
// aim keys and hands comment picks to comment mode, the history panel the Show History shortcut
// and a reopen of the program; the settings window, made on its first opening and kept, answers
// a later start that asks for it. The permission guide is the container's route to the guide: the
// capture side, the permission watcher and the settings window's Privacy page open it there.
//
// Main thread. Made once the container has started; the container and the folder events must
// outlive it.
class AppRoutes final : public HotkeyRoutes {
public:
    AppRoutes(AppEnvironment& env, FolderEvents& folderEvents);
    ~AppRoutes() override;

    void closePopover() override { m_capture.closePopover(); }
    void toggleHistoryPanel() override { m_history.toggle(); }
    void capture(Picture picture) override { m_capture.capture(picture); }
    void captureAndPaste() override { m_capture.captureAndPaste(); }
    void comment() override { m_capture.comment(); }
    void anchorRegion() override { m_capture.anchorRegion(); }
    void resetAim() override { m_capture.resetAim(); }
    void openSettings(SettingsTab tab) override;

    // At a first start (the permission setup not complete) or without Accessibility, the guide
    // leads the user through the permissions; its finish marks the setup complete.
    void openGuideAtFirstStart();

    CaptureControllers& captureControllers() { return m_capture; }
    PermissionGuideController& permissionGuide() { return *m_guide; }
    ClipboardPanelController& history() { return m_history; }
    // None before the first opening.
    SettingsWindow* settingsWindow() const { return m_settings.get(); }

private:
    AppEnvironment& m_env;
    // First, so it outlives everything that opens it.
    std::unique_ptr<PermissionGuideController> m_guide;
    CaptureControllers m_capture;
    ClipboardPanelController m_history;
    // Last, so it goes first: it holds on to the capture side.
    std::unique_ptr<CommentMode> m_comments;
    std::unique_ptr<SettingsWindow> m_settings;
};

} // namespace plim
