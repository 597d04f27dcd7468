/*
 * Follows the desktop's settings program and reports through onChange whether it is in front and
 * where its main window lies. Workspace notifications and, while the program is frontmost, a
 * repeating timer all lead to refresh, which scans the windows into a Snapshot and passes it on
 * when it differs from the last one or when forced. start registers the observers and takes a
 * first reading; stop drops them and the timer.
 */
#include "app/onboarding/SystemSettingsTracker.h"

#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "platform/WindowLayer.h"
#include "security/PermissionGuideFlow.h"

namespace plim {

namespace {

using WeakTracker = std::weak_ptr<SystemSettingsTracker*>;

// A program without an identifier never matches; the others must match a listed name exactly, case
// included.
bool isSettingsProgram(const std::optional<QString>& identifier)
{
    return identifier && SystemSettingsTracker::settingsIdentifiers().contains(*identifier);
}

} // namespace

// The order matters to settingsProcess, which takes the first listed program that has a live
// instance.
const QStringList& SystemSettingsTracker::settingsIdentifiers()
{
    static const QStringList identifiers {
        QStringLiteral("org.gnome.Settings"),
        QStringLiteral("gnome-control-center"),
        QStringLiteral("org.kde.systemsettings"),
        QStringLiteral("systemsettings"),
        QStringLiteral("xfce-settings-manager"),
        QStringLiteral("org.xfce.settings.manager"),
        QStringLiteral("cinnamon-settings"),
        QStringLiteral("mate-control-center"),
        QStringLiteral("org.buddiesofbudgie.ControlCenter"),
        QStringLiteral("budgie-control-center"),
        QStringLiteral("lxqt-config"),
    };
    return identifiers;
}

// m_self owns only a small slot holding this pointer, not the tracker. Callbacks keep weak
// references to the slot, so they can tell whether the tracker still exists without prolonging its
// life.
SystemSettingsTracker::SystemSettingsTracker(Workspace& workspace, Screens& screens, Scheduler& scheduler)
    : m_workspace(workspace)
    , m_screens(screens)
    , m_scheduler(scheduler)
    , m_self(std::make_shared<SystemSettingsTracker*>(this))
{
}

SystemSettingsTracker::~SystemSettingsTracker()
{
    // Emptied before stop, so a callback arriving from here on fails its lock and returns.
    m_self.reset();
    stop();
}

void SystemSettingsTracker::start()
{
    // A second start only takes a new reading; registering again would make each notification
    // refresh twice.
    if (!m_observers.empty()) {
        refresh(false);
        return;
    }
    const WeakTracker weak = m_self;
    const auto reading = [weak](bool force) {
        return [weak, force](const WorkspaceNotification& notification) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // The exit of some other program is ignored, as is a termination notice that names no
            // application.
            if (notification.kind == WorkspaceNotificationKind::didTerminateApplication
                && !(notification.application && isSettingsProgram(notification.application->bundleIdentifier))) {
                return;
            }
            (*self)->refresh(force);
        };
    };
    m_observers.push_back(m_workspace.observe(WorkspaceNotificationKind::didActivateApplication, reading(false)));
    // Forced, so onChange is called after a workspace switch even when the snapshot comes out
    // equal.
    m_observers.push_back(m_workspace.observe(WorkspaceNotificationKind::activeSpaceDidChange, reading(true)));
    m_observers.push_back(m_workspace.observe(WorkspaceNotificationKind::didTerminateApplication, reading(false)));
    // stop leaves m_snapshot as it was, so after a restart this reading calls onChange only if
    // something differs.
    refresh(false);
}

void SystemSettingsTracker::stop()
{
    m_observers.clear();
    m_timer.cancel();
    // refresh starts a timer only when the handle is not valid, so the old handle is let go here.
    m_timer = TaskHandle {};
}

void SystemSettingsTracker::refresh(bool force)
{
    const std::optional<RunningApplication> front = m_workspace.frontmostApplication();
    const bool frontmost = front && isSettingsProgram(front->bundleIdentifier);
    const std::vector<WindowEntry> entries = scanWindows();

    Snapshot next;
    next.isFrontmost = frontmost;
    if (!entries.empty()) {
        // The largest window is the main one; among equal ones the front-most.
        const WindowEntry* main = &entries.front();
        for (const WindowEntry& entry : entries) {
            if (entry.frame.width() * entry.frame.height() > main->frame.width() * main->frame.height()) {
                main = &entry;
            }
        }
        next.frame = main->frame;
        // With a 400 by 300 dialog in front of a 980 by 640 window, the frame is the larger
        // window's and dialogWindow is the dialog's number. When the first entry is itself the
        // largest, dialogWindow stays unset.
        if (entries.front().windowNumber != main->windowNumber) {
            next.dialogWindow = entries.front().windowNumber;
        }
    }

    // Polling picks up window moves and resizes, which none of the observed notifications report.
    // Each tick comes back through here, and the validity check keeps it from starting another
    // timer.
    if (frontmost && !m_timer.isValid()) {
        const WeakTracker weak = m_self;
        m_timer = m_scheduler.main().repeat(fastPollInterval, 0, [weak] {
            if (const auto self = weak.lock()) {
                (*self)->refresh(false);
            }
        });
    } else if (!frontmost) {
        m_timer.cancel();
        m_timer = TaskHandle {};
    }

    if (!force && next == m_snapshot) {
        return;
    }
    // Stored before the call, so a refresh made from within the handler compares against this
    // state. The handler is copied first and may therefore replace onChange while it runs.
    m_snapshot = next;
    if (auto changed = onChange) {
        changed(next);
    }
}

std::optional<ProcessId> SystemSettingsTracker::settingsProcess() const
{
    for (const QString& identifier : settingsIdentifiers()) {
        for (const RunningApplication& application : m_workspace.runningApplications(identifier)) {
            if (!application.isTerminated) {
                return application.processIdentifier;
            }
        }
    }
    return std::nullopt;
}

std::vector<SystemSettingsTracker::WindowEntry> SystemSettingsTracker::scanWindows() const
{
    const std::optional<ProcessId> owner = settingsProcess();
    if (!owner) {
        return {};
    }
    // The height is needed to flip the window frames; without a usable screen the result is the
    // same as for no windows.
    const double screenHeight = m_screens.firstScreenHeight();
    if (screenHeight <= 0) {
        return {};
    }
    std::vector<WindowEntry> entries;
    for (const WindowInfo& window : m_screens.windowList(WindowListScope::onScreenOnly, DesktopElements::exclude)) {
        if (const auto entry = windowEntry(window, *owner, screenHeight)) {
            entries.push_back(*entry);
        }
    }
    return entries;
}

std::optional<SystemSettingsTracker::WindowEntry> SystemSettingsTracker::windowEntry(
    const WindowInfo& window, ProcessId owner, double screenHeight)
{
    if (window.ownerPID != owner || window.layer != WindowLayer::normal || !window.isOnScreen) {
        return std::nullopt;
    }
    // Both sides must exceed the minimum; one exactly equal to it is refused. Written as a negated
    // test, it also refuses sizes that are not numbers.
    if (!(window.bounds.width() > minimumSide && window.bounds.height() > minimumSide)) {
        return std::nullopt;
    }
    return WindowEntry { window.windowNumber, PermissionGuideFlow::flippedFrame(window.bounds, screenHeight) };
}

} // namespace plim
