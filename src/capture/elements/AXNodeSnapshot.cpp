#include "capture/elements/AXNodeSnapshot.h"

#include "capture/elements/SecureField.h"

namespace plim {

bool AXNodeSnapshot::isSecureField() const
{
    return AccessibilityTarget::isSecureField(role, subrole);
}

bool AXNodeSnapshot::isBareImage() const
{
    return role == QStringLiteral("AXImage") && childCount == 0;
}

} // namespace plim
