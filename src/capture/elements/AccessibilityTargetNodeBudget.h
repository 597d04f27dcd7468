#pragma once

#include "platform/AXUIElement.h"

#include <unordered_set>

namespace plim::AccessibilityTarget {

// The number of elements one capture may still read, shared by every level of that capture. The
// caller makes one per capture; two captures running at the same time never share one.
struct NodeBudget {
    explicit NodeBudget(int remaining)
        : remaining(remaining)
    {
    }
    NodeBudget(const NodeBudget&) = delete;
    NodeBudget& operator=(const NodeBudget&) = delete;

    int remaining;
    // The elements this capture has read: one met again (children that lead back up the tree)
    // is left out, so such a tree is captured once and the capture ends.
    std::unordered_set<AXUIElement> captured;
};

} // namespace plim::AccessibilityTarget
