#pragma once

#include "platform/Scheduler.h"

namespace plim {

class Clock;
class EffectPreferences;

// What the animated views of the kit move by: the program's clock, the main queue that ticks
// their frames, and the desktop's wish for less motion. Every animation of the kit reads time
// from here, so tests run it on virtual time; nothing reaches a timer or the system clock.
//
// The facilities are not owned and must outlive every view given this bundle. Main thread.
class KitMotion {
public:
    // The standard length of the kit's small motions (pane fade, chip slide).
    static constexpr double standardDuration = 0.18;
    // Seconds from 1970 to the design's reference date, 1 January 2001 (the dash march counts
    // from there).
    static constexpr double referenceDateSince1970 = 978307200;

    KitMotion(Clock& clock, SerialQueue& mainQueue, const EffectPreferences& preferences);

    // Asked afresh at every call: a change applies to the next motion.
    bool reduceMotion() const;
    // Seconds on the program's monotonic clock.
    double uptime() const;
    // Seconds since the reference date on the wall clock.
    double sinceReferenceDate() const;

    // Runs `frame` on the main queue every `interval` seconds until the handle is cancelled.
    TaskHandle frames(double interval, Task frame) const;

private:
    Clock& m_clock;
    SerialQueue& m_main;
    const EffectPreferences& m_preferences;
};

} // namespace plim
