#include "model/Calendar.h"

#include <cmath>
#include <limits>

namespace plim {

namespace {

Date fromQDateTime(const QDateTime& dateTime)
{
    return Date::fromMilliseconds(dateTime.toMSecsSinceEpoch());
}

} // namespace

Calendar Calendar::forLocale(const QLocale& locale, const QTimeZone& timeZone)
{
    return Calendar { timeZone, locale.firstDayOfWeek() };
}

QTimeZone Calendar::zone() const
{
    return timeZone.isValid() ? timeZone : QTimeZone::utc();
}

QDateTime Calendar::localDateTime(Date date) const
{
    const double milliseconds = std::floor(date.secondsSince1970 * 1000.0);
    // Out of range and NaN both saturate, like Date's own conversion.
    constexpr double limit = double(std::numeric_limits<qint64>::max());
    qint64 whole = 0;
    if (milliseconds >= limit) {
        whole = std::numeric_limits<qint64>::max();
    } else if (milliseconds <= -limit) {
        whole = std::numeric_limits<qint64>::min();
    } else if (!std::isnan(milliseconds)) {
        whole = qint64(milliseconds);
    }
    return QDateTime::fromMSecsSinceEpoch(whole, zone());
}

Date Calendar::startOfDay(Date date) const
{
    const QDateTime start = localDate(date).startOfDay(zone());
    // Only an instant at the very edge of the representable range has no day start; it is its
    // own start then, which keeps every comparison with it well defined.
    return start.isValid() ? fromQDateTime(start) : date;
}

std::optional<Date> Calendar::addingDays(Date date, int days) const
{
    const QDateTime local = localDateTime(date);
    const QDate day = local.date().addDays(days);
    if (!local.isValid() || !day.isValid()) {
        return std::nullopt;
    }
    if (QDateTime(day, local.time(), zone()).isValid()) {
        // Of a time that occurs twice as the clocks go back, this takes the first occurrence.
        const QDateTime moved = local.addDays(days);
        return moved.isValid() ? std::optional(fromQDateTime(moved)) : std::nullopt;
    }
    // The time falls into a gap where the clocks spring forward. Reading it with the offset in
    // force before the gap moves it on by the gap's length (02:30 becomes 03:30), which Qt's own
    // arithmetic gets wrong in this version.
    const QDateTime wallClock(day, local.time(), QTimeZone::utc());
    if (!wallClock.isValid()) {
        return std::nullopt;
    }
    const qint64 wallMilliseconds = wallClock.toMSecsSinceEpoch();
    constexpr qint64 millisecondsPerDay = 86'400'000;
    const int offsetBefore = zone().offsetFromUtc(
        QDateTime::fromMSecsSinceEpoch(wallMilliseconds - millisecondsPerDay, QTimeZone::utc()));
    return Date::fromMilliseconds(wallMilliseconds - qint64(offsetBefore) * 1000);
}

std::optional<Date> Calendar::startOfWeek(Date date) const
{
    const QDate day = localDate(date);
    if (!day.isValid()) {
        return std::nullopt;
    }
    const int back = (day.dayOfWeek() - int(firstWeekday) + 7) % 7;
    const QDateTime start = day.addDays(-back).startOfDay(zone());
    if (!start.isValid()) {
        return std::nullopt;
    }
    return fromQDateTime(start);
}

} // namespace plim
