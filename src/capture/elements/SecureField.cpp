/*
 * Decides whether an element counts as a password field from its role and subrole, keeping a
 * subrole that is absent apart from one that could not be read.
 */
#include "capture/elements/SecureField.h"

#include "platform/Accessibility.h"

namespace plim::AccessibilityTarget {

bool isSecureField(const std::optional<QString>& role, const std::optional<QString>& subrole)
{
    static const QString secure = QStringLiteral("AXSecureTextField");
    return role == secure || subrole == secure;
}

bool isUnansweredSubrole(AXError error)
{
    return error != AXError::success && error != AXError::noValue && error != AXError::attributeUnsupported;
}

SubroleRead readSubrole(Accessibility& accessibility, const AXUIElement& element)
{
    const AXResult<AXValue> read = accessibility.copyAttributeValue(element, QStringLiteral("AXSubrole"));
    // A successful read whose value is not a string gives no subrole, yet still counts as
    // answered.
    return { read.ok() ? read.value().asString() : std::nullopt, isUnansweredSubrole(read.error()) };
}

bool isSecureField(const std::optional<QString>& role, const SubroleRead& subrole)
{
    return subrole.unanswered || isSecureField(role, subrole.subrole);
}

} // namespace plim::AccessibilityTarget
