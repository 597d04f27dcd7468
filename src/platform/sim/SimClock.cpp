/*
 * Moves the simulated uptime forward and carries the wall time along by the same difference.
 */
#include "platform/sim/SimClock.h"

namespace plim::sim {

void SimClock::advance(double seconds)
{
    advanceTo(m_uptime.load() + seconds);
}

void SimClock::advanceTo(double uptime)
{
    const double previous = m_uptime.load();
    // Written as a negation so that NaN is ignored too.
    if (!(uptime > previous)) {
        return;
    }
    m_uptime.store(uptime);
    m_now.store(m_now.load() + (uptime - previous));
}

} // namespace plim::sim
