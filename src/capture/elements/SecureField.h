#pragma once

#include <QString>

#include <optional>

namespace plim::AccessibilityTarget {

// The one test for a password field, used by every read of other applications: an element whose
// role or subrole is exactly "AXSecureTextField". The value, the selection and the text of such
// an element are never asked for, and whatever another read brings back of it is not used.
bool isSecureField(const std::optional<QString>& role, const std::optional<QString>& subrole);

} // namespace plim::AccessibilityTarget
