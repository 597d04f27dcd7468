#pragma once

#include "platform/Sleeper.h"

namespace plim {

// Sleeps the calling thread on the system's monotonic clock.
class ThreadSleeper final : public Sleeper {
public:
    void sleep(double seconds) override;
};

} // namespace plim
