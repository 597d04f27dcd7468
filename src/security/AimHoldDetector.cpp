#include "security/AimHoldDetector.h"

namespace plim {

bool AimHoldDetector::update(Key key, double secondsSinceLastKey, double now)
{
    if (key == Key::released) {
        m_heldSince.reset();
        m_fired = false;
        return false;
    }
    if (!m_heldSince) {
        m_heldSince = now;
    }
    if (m_fired) {
        return false;
    }
    const double heldFor = now - *m_heldSince;
    if (heldFor < m_holdFor) {
        return false;
    }
    // A key typed since the hold began (or at the same moment) means the user is typing with
    // the modifier down, not aiming.
    if (secondsSinceLastKey <= heldFor) {
        return false;
    }
    m_fired = true;
    if (m_lastTrigger && m_cooldown > now - *m_lastTrigger) {
        return false;
    }
    m_lastTrigger = now;
    return true;
}

} // namespace plim
