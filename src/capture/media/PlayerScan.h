#pragma once

#include <atomic>

namespace plim {

// The media follow-up's look for a player in one window, as it goes: begun on the main thread
// when the follow-up sends the scan off, ended by the scan wherever it runs. A plim made just after
// the aim asks it whether the window it would search for a player was just found to hold none,
// instead of searching the same elements again under the same budget. Thread-safe.
class PlayerScan {
public:
    enum class Outcome {
        pending,
        // The window was read as far as the scan's budget and deadline let it, and showed none.
        playerless,
        // A player was seen, or the window could not be read: nothing to trust.
        unknown,
    };

    // The longest a plim waits for a scan still going, counted from the scan's start: its own
    // deadline (0.2 s) and one late answer.
    static constexpr double longestWait = 0.3;
    // How often a waiting plim looks again.
    static constexpr double pollInterval = 0.002;

    explicit PlayerScan(double startedAt)
        : m_startedAt(startedAt)
    {
    }

    // System uptime when the follow-up sent the scan off.
    double startedAt() const { return m_startedAt; }
    Outcome outcome() const { return m_outcome.load(std::memory_order_acquire); }
    void end(Outcome outcome) { m_outcome.store(outcome, std::memory_order_release); }

private:
    const double m_startedAt;
    std::atomic<Outcome> m_outcome { Outcome::pending };
};

} // namespace plim
