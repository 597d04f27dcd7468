#pragma once

#include "platform/ObserverToken.h"
#include "platform/Platform.h"
#include "platform/ProcessId.h"
#include "platform/Scheduler.h"
#include "security/AimHoldDetector.h"
#include "security/Permission.h"
#include "security/PermissionStatus.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AccessibilitySwitches;
class AppSettings;
class PermissionManager;

// Keeps aiming in step with the Accessibility permission, for the capture coordinator that owns
// it: the aim controller runs exactly while the permission is granted; while it is missing, the
// grant is looked for every 2 s where the desktop does not announce it (where it does, the
// announcement is all there is to wait for), and a user holding the aim key as if aiming (0.1 s,
// or 0.08 s for a two-key modifier, without typing) gets the permission guide, at most once per
// 30 s. While the guide is open the hold has nothing to open, so the keys are not read at all:
// the owner tells guideOpenChanged() when the guide opens and closes, and nothing wakes in
// between. While the permission is granted, every application that comes to the front is asked
// to expose its accessibility interface (and the one in front when the grant arrives); without it
// nothing is asked, since on this desktop the asking would turn on the very switch the
// permission is.
//
// Main thread only. The facilities, services and targets must outlive the watcher; its timers,
// subscription and workspace observer end with it.
class PermissionWatcher {
public:
    static constexpr double trustPollInterval = 2.0;
    static constexpr double probeInterval = 0.125;
    static constexpr double probeTolerance = 0.05;
    static constexpr double guideCooldown = 30;

    // What the watcher drives: the aim controller and the permission guide.
    struct Targets {
        std::function<void()> startAim;
        std::function<void()> stopAim;
        std::function<bool()> isGuideOpen;
        std::function<void(Permission)> openGuide;
    };

    PermissionWatcher(const Platform& platform, PermissionManager& permissions, AppSettings& settings,
        AccessibilitySwitches& switches, Targets targets);
    ~PermissionWatcher();
    PermissionWatcher(const PermissionWatcher&) = delete;
    PermissionWatcher& operator=(const PermissionWatcher&) = delete;

    // Once: subscribes to the Accessibility status (the current one arrives on a later turn of the
    // main queue, then every change, duplicates dropped), observes application activations, and
    // switches on the application in front now.
    void startObserving();

    // What the subscription delivers.
    void permissionChanged(PermissionStatus status);
    // The permission guide opened or closed: the hold is looked for only while it is closed.
    void guideOpenChanged(bool open);

    bool isPolling() const { return m_trustPoll.isValid(); }
    bool isProbing() const { return m_aimProbe.isValid(); }

private:
    void prepareApp(ProcessId pid);
    void prepareFrontApp();
    void startAimProbe();
    void stopAimProbe();
    void probeAimHold();
    void pollTrust();
    void deliver(PermissionStatus status);

    Platform m_platform;
    PermissionManager& m_permissions;
    AppSettings& m_settings;
    AccessibilitySwitches& m_switches;
    Targets m_targets;
    std::optional<PermissionStatus> m_delivered;
    QMetaObject::Connection m_permissionObserver;
    ObserverToken m_activationObserver;
    TaskHandle m_trustPoll;
    TaskHandle m_aimProbe;
    std::optional<AimHoldDetector> m_aimHold;
    std::shared_ptr<PermissionWatcher*> m_self;
};

} // namespace plim
