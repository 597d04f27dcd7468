/*
 * Reads the standard library's system and steady clocks and gives each as seconds in a double,
 * fractions included.
 */
#include "platform/linux/QtClock.h"

#include <chrono>

namespace plim {

Date QtClock::now() const
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Date { std::chrono::duration<double>(sinceEpoch).count() };
}

double QtClock::uptime() const
{
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceBoot).count();
}

} // namespace plim
