/*
 * Derives the due time from the last event and hands out the collapsed action once.
 */
#include "comments/TrailingDebounce.h"

namespace plim {

std::optional<Date> TrailingDebounce::fireDate() const
{
    if (!lastEvent) {
        return std::nullopt;
    }
    return lastEvent->addingSeconds(interval);
}

bool TrailingDebounce::fireIfDue(Date now)
{
    const std::optional<Date> due = fireDate();
    if (!due || now < *due) {
        return false;
    }
    // Without this, each later call would fire again for the same burst.
    lastEvent.reset();
    return true;
}

} // namespace plim
