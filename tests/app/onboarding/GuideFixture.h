#pragma once

#include "app/onboarding/PermissionGuideController.h"
#include "app/support/AppFoundationFixture.h"
#include "platform/WindowLayer.h"
#include "platform/sim/SimPlatform.h"
#include "security/PermissionManager.h"

#include <memory>
#include <vector>

namespace plim::test {

// The permission guide on the simulated desktop: Accessibility off (the accessibility bus
// disabled), Screen Recording granted as on X11, nothing decided about the history yet. GNOME
// Settings can be started with a window of a given frame.
class GuideFixture {
public:
    static constexpr ProcessId settingsPid = 900;

    // The desktop as the guide can know it: one that announces nothing and may withhold screen
    // capture (polled), or X11's, whose accessibility switch announces every change and which
    // never withholds the screen.
    enum class Desktop { polled, x11 };

    explicit GuideFixture(Desktop desktop = Desktop::polled)
    {
        if (desktop == Desktop::x11) {
            sim.permissions().setAnnouncesAccessibilityChanges(true);
            sim.permissions().setCanWithholdScreenCapture(false);
        }
        sim.permissions().setTrusted(false);
        manager = std::make_unique<PermissionManager>(sim.permissions());
        settings = std::make_unique<AppSettings>(
            sim.defaults(), sim.log(), loginItem, QStringLiteral("/usr/bin/plim"), [] { return false; });
        controller = std::make_unique<PermissionGuideController>(sim.platform(), *manager, *settings,
            PermissionGuideController::Options {
                PermissionGuideModel::Actions {
                    [this] { ++relaunches; },
                    [this](std::function<void(PermissionGuideModel::ResetResult)> done) { resets.push_back(done); },
                    [this](std::function<void(UnreadableApplications::Report)> done) { done(report); } },
                QStringLiteral("/usr/share/applications/app.plim.Plim.desktop") });
    }

    ~GuideFixture()
    {
        controller.reset();
        settings.reset();
        manager.reset();
    }

    // GNOME Settings with one window at `bounds` (top-left origin), optionally in front.
    void showSettingsWindow(Rect bounds, bool front)
    {
        sim.workspace().launch(
            RunningApplication { settingsPid, QStringLiteral("org.gnome.Settings"), QStringLiteral("Settings") });
        WindowInfo window;
        window.windowNumber = 77;
        window.ownerPID = settingsPid;
        window.bounds = bounds;
        sim.screens().setWindows({ window });
        if (front) {
            sim.workspace().setFrontmost(settingsPid);
        }
    }

    void advance(double seconds) { sim.scheduler().advance(seconds); }

    sim::SimPlatform sim;
    ScriptedLoginItem loginItem;
    std::unique_ptr<PermissionManager> manager;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PermissionGuideController> controller;
    int relaunches = 0;
    // What a look for unreadable applications answers.
    UnreadableApplications::Report report;
    std::vector<std::function<void(PermissionGuideModel::ResetResult)>> resets;
};

} // namespace plim::test
