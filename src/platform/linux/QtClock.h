#pragma once

#include "platform/Clock.h"

namespace plim {

// The system's clocks: wall time from the real-time clock (to the microsecond), uptime from
// the monotonic clock (time since boot, never set back). Thread-safe.
class QtClock final : public Clock {
public:
    QtClock() = default;
    QtClock(const QtClock&) = delete;
    QtClock& operator=(const QtClock&) = delete;

    Date now() const override;
    double uptime() const override;
};

} // namespace plim
