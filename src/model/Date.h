#pragma once

#include <QDateTime>

#include <compare>
#include <cstdint>

namespace plim {

// An instant: seconds since 1970-01-01 00:00:00 UTC as a double, like the platform's date
// type (sub-millisecond precision, which QDateTime does not keep).
struct Date {
    double secondsSince1970 = 0;

    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;

    // Whole milliseconds, rounded half away from zero; saturates at the int64 limits for
    // instants out of range, and gives 0 for NaN.
    std::int64_t millisecondsSince1970() const;
    static Date fromMilliseconds(std::int64_t milliseconds);

    static Date fromQDateTime(const QDateTime& dateTime);
    QDateTime toQDateTime() const; // UTC, to the millisecond

    Date addingSeconds(double seconds) const { return Date{secondsSince1970 + seconds}; }
    double secondsSince(const Date& other) const { return secondsSince1970 - other.secondsSince1970; }
};

} // namespace plim
