/*
 * Bundles clock, main queue and motion preference for animations; it keeps references, so all
 * three must outlive it.
 */
#include "app/kit/KitMotion.h"

#include "effects/EffectPreferences.h"
#include "platform/Clock.h"

namespace plim {

KitMotion::KitMotion(Clock& clock, SerialQueue& mainQueue, const EffectPreferences& preferences)
    : m_clock(clock)
    , m_main(mainQueue)
    , m_preferences(preferences)
{
}

bool KitMotion::reduceMotion() const
{
    return m_preferences.accessibilityDisplayShouldReduceMotion();
}

double KitMotion::uptime() const
{
    return m_clock.uptime();
}

double KitMotion::sinceReferenceDate() const
{
    return m_clock.now().secondsSince1970 - referenceDateSince1970;
}

TaskHandle KitMotion::frames(double interval, Task frame) const
{
    // The second argument grows with the interval: 0.1 gives 0.025. The queue's handle goes
    // straight to the caller.
    return m_main.repeat(interval, interval / 4, std::move(frame));
}

} // namespace plim
