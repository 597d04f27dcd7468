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
    // A word processor that paints its pages itself shows no paragraph on the bus: what holds the
    // point around such a surface is its window's menus and tool bars, never what it shows.
    if (isBlankSurface()) {
        return false;
    }
    if (genericRoles().contains(*role)) {
        return true;
    }
    return roleRules.isContainerRole(role);
}

} // namespace plim::AccessibilityTarget
