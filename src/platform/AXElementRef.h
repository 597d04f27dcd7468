#pragma once

#include <cstddef>

namespace plim {

// A backend's reference to one element of another application (or to the system-wide or an
// application element). Only the backend that made it knows what is inside; everyone else
// compares and hashes it through AXUIElement. Immutable once made, so it may be shared between
// threads freely.
class AXElementRef {
public:
    virtual ~AXElementRef() = default;

    // True when both refer to the same element of the same application. References of different
    // backends are never equal.
    virtual bool isEqual(const AXElementRef& other) const = 0;
    // Equal references have equal hashes.
    virtual std::size_t hashValue() const = 0;
};

} // namespace plim
