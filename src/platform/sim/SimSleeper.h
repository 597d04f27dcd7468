#pragma once

#include "platform/Sleeper.h"
#include "platform/sim/SimClock.h"

#include <atomic>

namespace plim::sim {

// Sleeps on the virtual clock: the clock moves on by the wait, nothing else runs meanwhile (the
// code that waits is blocking its thread, as it would on the real desktop). Counts the waits for
// tests. Thread-safe; the clock must outlive it.
class SimSleeper final : public Sleeper {
public:
    explicit SimSleeper(SimClock& clock)
        : m_clock(clock)
    {
    }
    SimSleeper(const SimSleeper&) = delete;
    SimSleeper& operator=(const SimSleeper&) = delete;

    void sleep(double seconds) override
    {
        ++m_count;
        if (seconds > 0) {
            m_clock.advance(seconds);
        }
    }

    int count() const { return m_count.load(); }

private:
    SimClock& m_clock;
    std::atomic<int> m_count { 0 };
};

} // namespace plim::sim
