#pragma once

#include "capture/targeting/AccessibilityTargetAimStatus.h"
#include "capture/targeting/AccessibilityTargetPeek.h"

#include <optional>

namespace plim::AccessibilityTarget {

// The answer of an aim read: the Peek to outline, or why there is none. Never both. `incomplete`:
// the hit test was busy or a call of the read ran out of time, so the answer may show less (the
// element before, the whole text view for its line) than a read made again soon would.
struct AimRead {
    std::optional<Peek> peek;
    std::optional<AimStatus> status;
    bool incomplete = false;

    bool operator==(const AimRead&) const = default;
};

} // namespace plim::AccessibilityTarget
