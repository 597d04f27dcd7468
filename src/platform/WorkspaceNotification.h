#pragma once

#include "platform/RunningApplication.h"

#include <optional>

namespace plim {

// What the workspace tells its observers about.
enum class WorkspaceNotificationKind {
    didActivateApplication, // another application became frontmost
    didLaunchApplication, // an application showed its first window
    didTerminateApplication, // an application ended
    activeSpaceDidChange, // the user switched to another workspace (virtual desktop)
    statusAreaDidChange, // a status area (a tray, a status notifier host) appeared, went or changed hands
};

struct WorkspaceNotification {
    WorkspaceNotificationKind kind = WorkspaceNotificationKind::didActivateApplication;
    // The application concerned; absent for a workspace switch, and for an activation that
    // leaves no application in front.
    std::optional<RunningApplication> application;

    bool operator==(const WorkspaceNotification&) const = default;
};

} // namespace plim
