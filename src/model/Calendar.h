#pragma once

#include "model/Date.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace plim {

// The calendar that presentation rules reckon days and weeks in: the time zone that decides
// where a day begins and the weekday that begins a week. Callers pass the user's current one
// (`forLocale` with the system zone); the rules never look it up themselves, so tests can pin a
// zone with a daylight-saving change or a Monday week start. Days and weeks are those of the
// Gregorian calendar. An invalid time zone counts as UTC.
//
// Calendar arithmetic is in local time: adding a day keeps the time of day, so a day across a
// daylight-saving change lasts 23 or 25 hours. Pure; any thread.
struct Calendar {
    QTimeZone timeZone = QTimeZone::utc();
    Qt::DayOfWeek firstWeekday = Qt::Monday;

    // The zone with the locale's first day of the week.
    static Calendar forLocale(const QLocale& locale, const QTimeZone& timeZone);

    // The instant in this calendar's zone. Sub-millisecond parts are cut towards the past, so an
    // instant just before midnight never reads as the next day.
    QDateTime localDateTime(Date date) const;
    QDate localDate(Date date) const { return localDateTime(date).date(); }

    // The first instant of the day that contains `date`: midnight, or the first moment after a
    // daylight-saving gap that swallows midnight.
    Date startOfDay(Date date) const;
    // The same local time `days` days later (earlier when negative), to the millisecond; a time
    // that falls into a daylight-saving gap moves on past the gap. None when the result lies
    // outside the calendar's range.
    std::optional<Date> addingDays(Date date, int days) const;
    // The first instant of the week that contains `date`: the start of the latest first weekday
    // on or before its day.
    std::optional<Date> startOfWeek(Date date) const;
    bool isDateInSameDay(Date a, Date b) const { return localDate(a) == localDate(b); }

    bool operator==(const Calendar&) const = default;

private:
    QTimeZone zone() const;
};

} // namespace plim
