#pragma once

#include "model/Date.h"

namespace plim {

// Wall time and uptime. The program uses the system clock; tests use a virtual clock that
// only moves when the simulated scheduler advances it.
// Thread-safe: both reads may be called from any thread.
class Clock {
public:
    virtual ~Clock() = default;

    // The current instant (wall time, may jump when the user changes the clock).
    virtual Date now() const = 0;

    // Seconds since an arbitrary fixed start; never goes backwards. Use it for intervals.
    virtual double uptime() const = 0;
};

} // namespace plim
