#pragma once

#include "platform/AXUIElement.h"

namespace plim::AccessibilityTarget {

// The result of a hit test.
struct HitResult {
    enum class Kind {
        element, // an element was found
        busy, // the desktop could not complete the hit test, and no target application was given
        nothing, // no usable element at the point
    };

    Kind kind = Kind::nothing;
    AXUIElement element; // null unless kind is element

    static HitResult found(AXUIElement element) { return HitResult { Kind::element, std::move(element) }; }
    static HitResult busy() { return HitResult { Kind::busy, {} }; }
    static HitResult nothing() { return HitResult { Kind::nothing, {} }; }

    bool operator==(const HitResult&) const = default;
};

} // namespace plim::AccessibilityTarget
