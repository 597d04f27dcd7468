#include "capture/elements/AccessibilityTargetProbe.h"

#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/ContentRoleRules.h"

namespace plim::AccessibilityTarget {

bool Probe::needsDeepSearch(const ContentRoleRules& roleRules) const
{
    if (!role || containerRoles().contains(*role)) {
        return true;
    }
    if (ownText || *role == QStringLiteral("AXImage")) {
        return false;
    }
    if (interactiveRoles().contains(*role)) {
        return false;
    }
    if (genericRoles().contains(*role)) {
        return true;
    }
    return roleRules.isContainerRole(role);
}

} // namespace plim::AccessibilityTarget
