#include "app/control/PermissionWatcher.h"

#include "app/control/AimModifierMatch.h"
#include "app/foundation/AppSettings.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Workspace.h"
#include "security/PermissionManager.h"

namespace plim {

namespace {

using Weak = std::weak_ptr<PermissionWatcher*>;

} // namespace

PermissionWatcher::PermissionWatcher(const Platform& platform, PermissionManager& permissions,
    AppSettings& settings, AccessibilitySwitches& switches, Targets targets)
    : m_platform(platform)
    , m_permissions(permissions)
    , m_settings(settings)
    , m_switches(switches)
    , m_targets(std::move(targets))
    , m_self(std::make_shared<PermissionWatcher*>(this))
{
}

PermissionWatcher::~PermissionWatcher()
{
    m_self.reset();
    QObject::disconnect(m_permissionObserver);
    m_trustPoll.cancel();
    m_aimProbe.cancel();
}

void PermissionWatcher::startObserving()
{
    if (m_permissionObserver) {
        return;
    }
    const Weak weak = m_self;
    SerialQueue& main = m_platform.scheduler.main();
    // Every status goes through the main queue, so the first one (the current status) arrives on
    // a later turn, as later changes do.
    auto post = [weak, &main](PermissionStatus status) {
        main.post([weak, status] {
            if (const auto self = weak.lock()) {
                (*self)->deliver(status);
            }
        });
    };
    m_permissionObserver = QObject::connect(&m_permissions, &PermissionManager::accessibilityChanged, post);
    post(m_permissions.accessibility());

    m_activationObserver = m_platform.workspace.observe(WorkspaceNotificationKind::didActivateApplication,
        [weak](const WorkspaceNotification& notification) {
            const auto self = weak.lock();
            if (!self || !notification.application) {
                return;
            }
            (*self)->prepareApp(notification.application->processIdentifier);
        });
    prepareFrontApp();
}

void PermissionWatcher::prepareApp(ProcessId pid)
{
    // Asking an application to expose itself turns the desktop's accessibility switch on where it
    // is off: that switch is the permission itself, which only the user gives (the guide asks).
    if (m_permissions.accessibility() == PermissionStatus::granted) {
        m_switches.prepareApp(pid);
    }
}

void PermissionWatcher::prepareFrontApp()
{
    if (const auto front = m_platform.workspace.frontmostApplication()) {
        prepareApp(front->processIdentifier);
    }
}

void PermissionWatcher::deliver(PermissionStatus status)
{
    if (m_delivered == status) {
        return;
    }
    m_delivered = status;
    permissionChanged(status);
}

void PermissionWatcher::permissionChanged(PermissionStatus status)
{
    const Weak weak = m_self;
    if (status == PermissionStatus::granted) {
        m_trustPoll.cancel();
        m_trustPoll = TaskHandle {};
        stopAimProbe();
        m_aimHold.reset();
        // The application in front was passed over while the permission was missing.
        prepareFrontApp();
        if (m_targets.startAim) {
            m_targets.startAim();
        }
        return;
    }
    if (m_targets.stopAim) {
        m_targets.stopAim();
    }
    if (!m_trustPoll.isValid() && !m_permissions.announcesChanges(Permission::accessibility)) {
        m_trustPoll = m_platform.scheduler.main().repeat(trustPollInterval, 0, [weak] {
            if (const auto self = weak.lock()) {
                (*self)->pollTrust();
            }
        });
    }
    if (!(m_targets.isGuideOpen && m_targets.isGuideOpen())) {
        startAimProbe();
    }
}

void PermissionWatcher::guideOpenChanged(bool open)
{
    if (open) {
        stopAimProbe();
    } else if (m_delivered && *m_delivered != PermissionStatus::granted) {
        startAimProbe();
    }
}

void PermissionWatcher::pollTrust()
{
    // The refresh publishes the grant, which comes back through the subscription and ends both
    // timers.
    if (m_platform.accessibility.isProcessTrusted()) {
        m_permissions.refresh();
    }
}

void PermissionWatcher::startAimProbe()
{
    if (m_aimProbe.isValid()) {
        return;
    }
    // Kept across the guide's openings, so a guide closed soon after the hold opened it is not
    // opened again before the cooldown has passed.
    if (!m_aimHold) {
        m_aimHold.emplace(aimArmDelay(m_settings.aimModifier()), guideCooldown);
    }
    const Weak weak = m_self;
    m_aimProbe = m_platform.scheduler.main().repeat(probeInterval, probeTolerance, [weak] {
        if (const auto self = weak.lock()) {
            (*self)->probeAimHold();
        }
    });
}

void PermissionWatcher::stopAimProbe()
{
    m_aimProbe.cancel();
    m_aimProbe = TaskHandle {};
}

void PermissionWatcher::probeAimHold()
{
    if (!m_aimHold) {
        return;
    }
    // A guide opened before its opening was told here: each read of the keys is a round trip to
    // the display, eight a second, and the hold would open what is open already.
    if (m_targets.isGuideOpen && m_targets.isGuideOpen()) {
        stopAimProbe();
        return;
    }
    const std::optional<EventFlags> flags = m_platform.eventSystem.modifierFlags();
    const bool held = flags && isAimModifierHeld(m_settings.aimModifier(), *flags);
    // A desktop that cannot tell when a key was last typed gives no sign that the user is only
    // holding the key, so the hold never fires there rather than firing while the user types.
    const double sinceKeyDown
        = m_platform.eventSystem.secondsSinceLastEvent(InputEventType::keyDown).value_or(0);
    const bool fired = m_aimHold->update(held ? AimHoldDetector::Key::held : AimHoldDetector::Key::released,
        sinceKeyDown, m_platform.clock.uptime());
    if (!fired) {
        return;
    }
    if (m_targets.openGuide) {
        m_targets.openGuide(Permission::accessibility);
    }
}

} // namespace plim
