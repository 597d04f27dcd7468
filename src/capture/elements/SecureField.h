#pragma once

#include "platform/AXError.h"

#include <QString>

#include <optional>

namespace plim {
class Accessibility;
class AXUIElement;
} // namespace plim

namespace plim::AccessibilityTarget {

// The one test for a password field, used by every read of other applications: an element whose
// role or subrole is exactly "AXSecureTextField". The value, the selection and the text of such
// an element are never asked for, and whatever another read brings back of it is not used.
bool isSecureField(const std::optional<QString>& role, const std::optional<QString>& subrole);

// An element's subrole as the test above needs it: its text, and whether the read went
// unanswered. "No subrole" (no value, or the attribute unsupported) is an answer; a time-out, a
// busy or failing application is not, and leaves open that the element is a password field.
struct SubroleRead {
    std::optional<QString> subrole;
    bool unanswered = false;
};
SubroleRead readSubrole(Accessibility& accessibility, const AXUIElement& element);
// Whether a read that failed with `error` (success included) left the subrole unanswered.
bool isUnansweredSubrole(AXError error);

// The test above failing closed: an element whose subrole went unanswered counts as a password
// field, since a reader that went on would ask it for its text.
bool isSecureField(const std::optional<QString>& role, const SubroleRead& subrole);

} // namespace plim::AccessibilityTarget
