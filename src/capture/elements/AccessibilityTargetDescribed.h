#pragma once

#include "platform/AXUIElement.h"

namespace plim::AccessibilityTarget {

// The element chosen to stand for what is under a point.
struct Described {
    AXUIElement element;
    // No deep search was needed, or the search found a leaf without children: the aim read may
    // reuse this choice while the pointer stays inside.
    bool settled = false;

    bool operator==(const Described&) const = default;
};

} // namespace plim::AccessibilityTarget
