#pragma once

#include "model/Point.h"

#include <optional>

namespace plim {

// The desktop's input events.
//
// Threads: every member may be called from any thread; synchronous; nothing throws.
class EventSystem {
public:
    virtual ~EventSystem() = default;

    // Where the pointer is now, in the accessibility space (origin top-left of the first screen,
    // y down); absent when the event system cannot be asked.
    virtual std::optional<Point> pointerLocation() const = 0;
};

} // namespace plim
