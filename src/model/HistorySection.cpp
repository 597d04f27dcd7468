/*
 * Sorts a clip's date into a display section by comparing it with three instants worked out once
 * from the current time. The comparisons run from the newest bound to the oldest, so the first
 * bound a date reaches decides.
 */
#include "model/HistorySection.h"

namespace plim {

QString title(HistorySection section)
{
    switch (section) {
    case HistorySection::pinned:
        return QStringLiteral("Pinned");
    case HistorySection::today:
        return QStringLiteral("Today");
    case HistorySection::yesterday:
        return QStringLiteral("Yesterday");
    case HistorySection::thisWeek:
        return QStringLiteral("This week");
    case HistorySection::earlier:
        return QStringLiteral("Earlier");
    }
    return {};
}

// startOfToday must stay declared first in the struct, because members are initialised in
// declaration order and startOfYesterday reads it.
SectionBounds::SectionBounds(Date now, const Calendar& calendar)
    : startOfToday(calendar.startOfDay(now))
    // A day before midnight is again a midnight, 23 or 25 hours back across a clock change.
    , startOfYesterday(calendar.addingDays(startOfToday, -1))
    , startOfWeek(calendar.startOfWeek(now))
{
}

HistorySection SectionBounds::section(bool isPinned, Date date) const
{
    if (isPinned) {
        return HistorySection::pinned;
    }
    // A date exactly on a bound belongs to the section that the bound opens.
    if (!(date < startOfToday)) {
        return HistorySection::today;
    }
    // If the calendar gives no such day, its rows fall through to the week or to earlier.
    if (startOfYesterday && !(date < *startOfYesterday)) {
        return HistorySection::yesterday;
    }
    if (startOfWeek && !(date < *startOfWeek)) {
        return HistorySection::thisWeek;
    }
    return HistorySection::earlier;
}

HistorySection section(bool isPinned, Date date, Date now, const Calendar& calendar)
{
    return SectionBounds(now, calendar).section(isPinned, date);
}

} // namespace plim
