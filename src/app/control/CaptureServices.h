#pragma once

#include "app/control/CommentPick.h"
#include "security/Permission.h"

#include <functional>

namespace plim {

class AimTargeting;
class PlimContextSource;
class RegionCapture;

// What the capture coordinator uses beyond the service container: the reads of other
// applications, the screen pictures, the permission guide and comment mode. The composition
// root fills it; tests give simulated ones. Every referenced service must outlive the
// coordinator.
struct CaptureServices {
    AimTargeting& targeting;
    PlimContextSource& contexts;
    RegionCapture& regionCapture;
    // Opens the permission guide on a permission (does nothing while it is already open).
    std::function<void(Permission)> openPermissionGuide;
    // Starts a comment on the target.
    std::function<void(const CommentPick&)> comment;
};

} // namespace plim
