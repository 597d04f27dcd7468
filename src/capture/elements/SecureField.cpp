#include "capture/elements/SecureField.h"

namespace plim::AccessibilityTarget {

bool isSecureField(const std::optional<QString>& role, const std::optional<QString>& subrole)
{
    static const QString secure = QStringLiteral("AXSecureTextField");
    return role == secure || subrole == secure;
}

} // namespace plim::AccessibilityTarget
