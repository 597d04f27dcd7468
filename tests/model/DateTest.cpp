/*
 * Checks how a Date, which holds seconds since 1970 as a double, converts to and from whole
 * milliseconds and QDateTime. The first two tests go from seconds to milliseconds, with rounding
 * and then with values beyond the 64-bit range. The last two come back through fromMilliseconds
 * and the Qt type.
 */
#include "model/Date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace plim {
namespace {

struct MillisecondsCase {
    double seconds;
    std::int64_t milliseconds;
};

TEST(DateTest, MillisecondsRoundHalfAwayFromZero)
{
    // 0.0625 s is 62.5 ms, a true tie, and becomes 63, while -0.0625 becomes -63, so ties move
    // away from zero rather than up. 0.0624 s is 62.4 ms and goes down to 62.
    const std::vector<MillisecondsCase> cases = {
        { 0, 0 },
        { 0.0625, 63 }, // 62.5 ms, exact as a double
        { -0.0625, -63 },
        { 0.25, 250 },
        { 0.0624, 62 },
        { -0.0004, 0 },
        { 1700000000.123, 1700000000123 },
        { -1.5, -1500 },
    };
    for (const MillisecondsCase& row : cases) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(Date { row.seconds }.millisecondsSince1970(), row.milliseconds);
    }
}

TEST(DateTest, MillisecondsSaturateOutsideTheIntegerRange)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Date { 1e300 }.millisecondsSince1970(), max);
    EXPECT_EQ(Date { infinity }.millisecondsSince1970(), max);
    EXPECT_EQ(Date { -1e300 }.millisecondsSince1970(), min);
    EXPECT_EQ(Date { -infinity }.millisecondsSince1970(), min);
    // Just past +-2^63 ms.
    EXPECT_EQ(Date { 9223372036854775.808 }.millisecondsSince1970(), max);
    EXPECT_EQ(Date { -9223372036854775.808 }.millisecondsSince1970(), min);
    // NaN compares false with both limits, so a range check alone would not catch it.
    EXPECT_EQ(Date { std::nan("") }.millisecondsSince1970(), 0);
}

TEST(DateTest, FromMillisecondsAndBack)
{
    EXPECT_EQ(Date::fromMilliseconds(1500), Date { 1.5 });
    // EXPECT_EQ on doubles is exact, so the result has to be the very double written as -0.063.
    EXPECT_EQ(Date::fromMilliseconds(-63).secondsSince1970, -0.063);
    for (const std::int64_t ms : { std::int64_t(0), std::int64_t(1), std::int64_t(-1),
             std::int64_t(1700000000123), std::int64_t(-62135596800000) }) {
        EXPECT_EQ(Date::fromMilliseconds(ms).millisecondsSince1970(), ms);
    }
    // A stored instant reads back to the nearest millisecond.
    EXPECT_EQ(Date::fromMilliseconds(Date { 12.3456 }.millisecondsSince1970()), Date { 12.346 });
}

TEST(DateTest, QDateTimeConversionsAreUtcToTheMillisecond)
{
    const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    EXPECT_EQ(Date::fromQDateTime(dateTime), Date { 1700000000.123 });
    // The extra 0.4 ms is lost here, as a QDateTime holds whole milliseconds.
    const QDateTime back = Date { 1700000000.1234 }.toQDateTime();
    EXPECT_EQ(back.toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(back.timeSpec(), Qt::UTC);
}

} // namespace
} // namespace plim
