#pragma once

#include "platform/AXUIElement.h"

namespace plim::AccessibilityTarget {

// An element as stored by objects used from more than one thread or queue. The handle itself is
// thread-safe; this record adds no locking of its own.
struct UncheckedElement {
    AXUIElement element;

    bool operator==(const UncheckedElement&) const = default;
};

} // namespace plim::AccessibilityTarget
