#pragma once

#include <optional>

namespace plim {

// Recognises a user holding the aim key while the program cannot outline anything (no
// Accessibility): fed again and again with whether the key is held, the seconds since the last
// key was typed, and the time, it answers true once per hold, when the key has been held for
// `holdFor` with no typing since the hold began, and at most once per `cooldown`.
//
// A plain value: its owner keeps it and calls it from one thread. All times are seconds on
// one monotonic clock of the caller's choice (the uptime).
class AimHoldDetector {
public:
    enum class Key { released, held };

    AimHoldDetector(double holdFor, double cooldown)
        : m_holdFor(holdFor)
        , m_cooldown(cooldown)
    {
    }

    // Whether to open the guide now. A hold reaching its time inside the cooldown is used up
    // without firing; only a release and a new hold can fire again. A key typed after the
    // hold began keeps the whole hold from firing.
    bool update(Key key, double secondsSinceLastKey, double now);

    double holdFor() const { return m_holdFor; }
    double cooldown() const { return m_cooldown; }

private:
    double m_holdFor;
    double m_cooldown;
    std::optional<double> m_heldSince;
    bool m_fired = false; // the current hold has been used
    std::optional<double> m_lastTrigger;
};

} // namespace plim
