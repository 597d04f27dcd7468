#pragma once

#include "app/onboarding/GuidePanel.h"
#include "app/onboarding/PermissionGuideModel.h"
#include "app/onboarding/PermissionGuideView.h"
#include "app/onboarding/SystemSettingsTracker.h"
#include "platform/Platform.h"
#include "security/Permission.h"

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AppSettings;
class PermissionGuideAccess;

// The one permission guide of the process: its model, the tracker of the desktop's settings
// window, and the panel with the guide's view. Anything that meets a missing permission opens
// the guide through it, with that permission as the focus.
//
// open() returns at once. A guide not open (or open on its finish page) starts on the focus if
// missing, else on the first missing permission, else on its finish page. A guide open on a step
// restarts only for another focus that is missing; otherwise it opens that step's settings page
// again. A completion replaces an earlier one, leads the finish page on to the tour, and is called
// at most once: true just before a relaunch from the finish page, false when the guide finishes;
// never when the guide is closed first.
//
// The panel stands inside the lower right corner of the settings window while there is one, and
// at the bottom centre of the screen otherwise; it follows the window and the content's height.
//
// Main thread. The platform's facilities, the permissions and the settings must outlive it.
class PermissionGuideController final : public QObject {
    Q_OBJECT
public:
    struct Options {
        PermissionGuideModel::Actions actions;
        // The program's desktop entry, which the drag tile drags.
        QString entryPath;
    };

    PermissionGuideController(
        const Platform& platform, PermissionGuideAccess& permissions, AppSettings& settings, Options options);
    ~PermissionGuideController() override;
    PermissionGuideController(const PermissionGuideController&) = delete;
    PermissionGuideController& operator=(const PermissionGuideController&) = delete;

    void open(std::optional<Permission> focus, std::function<void(bool relaunching)> completion = {});
    void close();
    bool isOpen() const { return m_isOpen; }

signals:
    // isOpen() changed: after an opening has started the guide, and after a closing hid it.
    void openChanged(bool open);

public:
    // Places and orders the panel from the tracker's last reading.
    void reposition();

    PermissionGuideModel& model() { return m_model; }
    SystemSettingsTracker& tracker() { return m_tracker; }
    PermissionGuideView& view() { return *m_view; }
    GuidePanel& panel() { return m_panel; }

private:
    void handleModelComplete(bool relaunching);
    void scheduleReposition();

    Platform m_platform;
    PermissionGuideAccess& m_permissions;
    PermissionGuideModel m_model;
    SystemSettingsTracker m_tracker;
    GuidePanel m_panel;
    PermissionGuideView* m_view = nullptr;
    bool m_isOpen = false;
    bool m_isOpening = false;
    bool m_repositionPending = false;
    std::function<void(bool)> m_completion;
    std::shared_ptr<PermissionGuideController*> m_self;
};

} // namespace plim
