#pragma once

#include "model/Date.h"

#include <optional>

namespace plim {

// Collapses a burst of events into one action due `interval` seconds after the last event of the
// burst. A plain value without timers: its owner records events with the clock's time and asks
// `fireIfDue` when its own scheduled task runs. Main thread.
struct TrailingDebounce {
    double interval = 0; // seconds
    std::optional<Date> lastEvent; // the latest event that has not fired yet

    TrailingDebounce() = default;
    explicit TrailingDebounce(double interval)
        : interval(interval)
    {
    }

    bool operator==(const TrailingDebounce&) const = default;

    // Every event moves the deadline.
    void record(Date date) { lastEvent = date; }
    std::optional<Date> fireDate() const;
    bool isPending() const { return lastEvent.has_value(); }
    // True, and nothing pending any more, once `now` has reached the fire date; false (the event
    // still pending) before it, and false when nothing is pending.
    bool fireIfDue(Date now);
    void reset() { lastEvent.reset(); }
};

} // namespace plim
