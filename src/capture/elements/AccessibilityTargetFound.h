#pragma once

#include "platform/AXUIElement.h"

namespace plim::AccessibilityTarget {

// The element a deep search found to stand for what is under a point.
struct Found {
    AXUIElement element;
    // The element carries text of its own, is an "AXImage", or has an interactive role.
    bool isLeaf = false;
    // The element has no children.
    bool childless = false;

    bool operator==(const Found&) const = default;
};

} // namespace plim::AccessibilityTarget
