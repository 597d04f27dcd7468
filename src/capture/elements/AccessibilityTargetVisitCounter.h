#pragma once

#include "platform/AXUIElement.h"

#include <unordered_set>

namespace plim::AccessibilityTarget {

// The elements one deep search has probed, shared by every level of it.
struct VisitCounter {
    VisitCounter() = default;
    VisitCounter(const VisitCounter&) = delete;
    VisitCounter& operator=(const VisitCounter&) = delete;

    int visited = 0;
    // An element met again (children that lead back up the tree) is not walked twice.
    std::unordered_set<AXUIElement> seen;
};

} // namespace plim::AccessibilityTarget
