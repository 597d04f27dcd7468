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

HistorySection section(bool isPinned, Date date, Date now, const Calendar& calendar)
{
    if (isPinned) {
        return HistorySection::pinned;
    }
    const Date startOfToday = calendar.startOfDay(now);
    if (!(date < startOfToday)) {
        return HistorySection::today;
    }
    // A day before midnight is again a midnight, 23 or 25 hours back across a clock change.
    if (const std::optional<Date> startOfYesterday = calendar.addingDays(startOfToday, -1);
        startOfYesterday && !(date < *startOfYesterday)) {
        return HistorySection::yesterday;
    }
    const std::optional<Date> startOfWeek = calendar.startOfWeek(now);
    if (startOfWeek && !(date < *startOfWeek)) {
        return HistorySection::thisWeek;
    }
    return HistorySection::earlier;
}

} // namespace plim
