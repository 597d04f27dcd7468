/*
 * Forwards the container-role question to the free function; the plim:: qualifier keeps the member
 * from calling itself.
 */
#include "capture/parser/ParserRoleRules.h"

#include "capture/elements/AccessibilityRoleHelpers.h"

namespace plim {

bool ParserRoleRules::isContainerRole(const std::optional<QString>& role) const
{
    return plim::isContainerRole(role);
}

} // namespace plim
