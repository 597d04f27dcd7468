#pragma once

#include "capture/targeting/AccessibilityTargetAimStatus.h"
#include "capture/targeting/AccessibilityTargetPeek.h"

#include <optional>

namespace plim::AccessibilityTarget {

// The answer of an aim read: the Peek to outline, or why there is none. Never both.
struct AimRead {
    std::optional<Peek> peek;
    std::optional<AimStatus> status;

    bool operator==(const AimRead&) const = default;
};

} // namespace plim::AccessibilityTarget
