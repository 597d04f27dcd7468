#include "model/Date.h"

#include <cmath>
#include <limits>

namespace plim {

std::int64_t Date::millisecondsSince1970() const
{
    const double milliseconds = std::round(secondsSince1970 * 1000.0); // half away from zero
    if (std::isnan(milliseconds)) {
        return 0;
    }
    // 2^63 is exact as a double; anything at or beyond it would overflow the conversion, which is
    // undefined behaviour, so the far future and past pin to the limits instead.
    constexpr double twoTo63 = 9223372036854775808.0;
    if (milliseconds >= twoTo63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (milliseconds < -twoTo63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(milliseconds);
}

Date Date::fromMilliseconds(std::int64_t milliseconds)
{
    return Date { static_cast<double>(milliseconds) / 1000.0 };
}

Date Date::fromQDateTime(const QDateTime& dateTime)
{
    return fromMilliseconds(dateTime.toMSecsSinceEpoch());
}

QDateTime Date::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSince1970(), Qt::UTC);
}

} // namespace plim
