#pragma once

#include "platform/Clock.h"

#include <atomic>

namespace plim::sim {

// A clock that stands still until it is told to move. The simulated scheduler moves it as it
// runs due work; a test may also set or move it directly (then no work runs until the
// scheduler is advanced). Reads are thread-safe, like every Clock's.
class SimClock final : public Clock {
public:
    // A fixed, unremarkable start: 2023-11-14 22:13:20 UTC, 1000 s after boot.
    static constexpr double startSecondsSince1970 = 1'700'000'000;
    static constexpr double startUptime = 1000;

    SimClock() = default;
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    Date now() const override { return Date { m_now.load() }; }
    double uptime() const override { return m_uptime.load(); }

    // Jumps the wall time (as when the user sets the clock); uptime is not affected.
    void setNow(Date date) { m_now.store(date.secondsSince1970); }

    // Moves uptime and wall time forward together. Negative amounts are ignored: uptime never
    // goes backwards.
    void advance(double seconds);
    // Moves uptime to exactly `uptime` and wall time by the same amount; an earlier uptime is
    // ignored.
    void advanceTo(double uptime);

private:
    std::atomic<double> m_now { startSecondsSince1970 };
    std::atomic<double> m_uptime { startUptime };
};

} // namespace plim::sim
