#pragma once

#include "platform/ObserverToken.h"
#include "security/Permission.h"
#include "security/PermissionStatus.h"

#include <functional>

namespace plim {

// What the permission guide needs of the permission manager, so that the guide can be driven
// by a stand-in in its tests. Main thread only, like the manager.
class PermissionGuideAccess {
public:
    virtual ~PermissionGuideAccess() = default;

    // Brings the statuses up to date with the desktop.
    virtual void refresh() = 0;
    // The status of the last refresh; asks the desktop nothing.
    virtual PermissionStatus status(Permission permission) const = 0;
    // Asks the desktop for the permission (it may show a prompt of its own), refreshes, and
    // answers the permission's status after the refresh.
    virtual PermissionStatus request(Permission permission) = 0;
    // Opens the desktop's settings page of the permission.
    virtual void openSettings(Permission permission) = 0;

    // Whether the desktop tells of every change of `permission` (through observeChanges), so
    // that nothing needs to look for it; a permission the desktop cannot withhold never changes.
    virtual bool announcesChanges(Permission permission) const = 0;
    // Whether the desktop can withhold the permission at all; one it cannot is no step to take.
    virtual bool canWithhold(Permission permission) const = 0;
    // Runs `handler` after a status changed through an announced change, once the statuses are
    // up to date. Destroying the token detaches it.
    virtual ObserverToken observeChanges(std::function<void()> handler) = 0;
};

} // namespace plim
