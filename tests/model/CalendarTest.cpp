#include "model/Calendar.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

const QTimeZone berlin("Europe/Berlin");
const QTimeZone saoPaulo("America/Sao_Paulo");

Date at(const QTimeZone& zone, int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Date::fromMilliseconds(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone).toMSecsSinceEpoch());
}

Date utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return at(QTimeZone::utc(), year, month, day, hour, minute);
}

TEST(CalendarTest, ZonesAreAvailable)
{
    ASSERT_TRUE(berlin.isValid());
    ASSERT_TRUE(saoPaulo.isValid());
}

TEST(CalendarTest, StartOfDayFollowsTheZone)
{
    const Calendar calendar { berlin, Qt::Monday };
    // 23:30 UTC on the 12th is already the 13th in Berlin (UTC+1 in March).
    EXPECT_EQ(calendar.startOfDay(utc(2024, 3, 12, 23, 30)), utc(2024, 3, 12, 23, 0));
    // Summer time: midnight is 22:00 UTC.
    EXPECT_EQ(calendar.startOfDay(utc(2024, 7, 1, 12, 0)), utc(2024, 6, 30, 22, 0));
    // Where the clocks skipped midnight, the day starts at the first moment after the gap.
    const Calendar brazil { saoPaulo, Qt::Sunday };
    EXPECT_EQ(brazil.startOfDay(at(saoPaulo, 2018, 11, 4, 12)), at(saoPaulo, 2018, 11, 4, 1));
    EXPECT_EQ(brazil.localDateTime(brazil.startOfDay(at(saoPaulo, 2018, 11, 4, 12))).time(), QTime(1, 0));
}

TEST(CalendarTest, AddingDaysKeepsTheLocalTimeAcrossClockChanges)
{
    const Calendar calendar { berlin, Qt::Monday };
    // 31 March 2024 had 23 hours, 27 October 2024 had 25.
    const Date afterSpring = at(berlin, 2024, 4, 1);
    EXPECT_EQ(calendar.addingDays(afterSpring, -1), at(berlin, 2024, 3, 31));
    EXPECT_EQ(afterSpring.secondsSince(*calendar.addingDays(afterSpring, -1)), 23 * 3600);
    const Date afterAutumn = at(berlin, 2024, 10, 28);
    EXPECT_EQ(afterAutumn.secondsSince(*calendar.addingDays(afterAutumn, -1)), 25 * 3600);
    EXPECT_EQ(calendar.addingDays(at(berlin, 2024, 12, 31, 18, 5), 1), at(berlin, 2025, 1, 1, 18, 5));
    // A time that the clocks skip on the target day lands just past the gap.
    EXPECT_EQ(calendar.addingDays(at(berlin, 2024, 3, 30, 2, 30), 1), at(berlin, 2024, 3, 31, 3, 30));
    EXPECT_EQ(calendar.addingDays(at(berlin, 2024, 4, 1, 2, 30), -1), at(berlin, 2024, 3, 31, 3, 30));
    // Of a time the clocks show twice, the first one: 02:30 summer time.
    EXPECT_EQ(
        calendar.addingDays(at(berlin, 2024, 10, 26, 2, 30), 1), at(QTimeZone::utc(), 2024, 10, 27, 0, 30));
}

TEST(CalendarTest, StartOfWeekUsesTheFirstWeekday)
{
    // Wednesday 13 March 2024.
    const Date wednesday = at(berlin, 2024, 3, 13, 10);
    EXPECT_EQ(Calendar(berlin, Qt::Monday).startOfWeek(wednesday), at(berlin, 2024, 3, 11));
    EXPECT_EQ(Calendar(berlin, Qt::Sunday).startOfWeek(wednesday), at(berlin, 2024, 3, 10));
    EXPECT_EQ(Calendar(berlin, Qt::Wednesday).startOfWeek(wednesday), at(berlin, 2024, 3, 13));
    EXPECT_EQ(Calendar(berlin, Qt::Thursday).startOfWeek(wednesday), at(berlin, 2024, 3, 7));
    // A week runs across the turn of the year.
    EXPECT_EQ(Calendar(berlin, Qt::Monday).startOfWeek(at(berlin, 2025, 1, 2, 9)), at(berlin, 2024, 12, 30));
}

TEST(CalendarTest, SameDayInTheZoneAndBelowTheMillisecond)
{
    const Calendar calendar { berlin, Qt::Monday };
    EXPECT_TRUE(calendar.isDateInSameDay(utc(2024, 3, 12, 23, 30), utc(2024, 3, 13, 12, 0)));
    EXPECT_FALSE(calendar.isDateInSameDay(utc(2024, 3, 12, 22, 30), utc(2024, 3, 12, 23, 30)));
    // Half a millisecond before midnight is still the old day, not rounded into the new one.
    const Date midnight = at(berlin, 2024, 3, 13);
    EXPECT_EQ(calendar.localDate(midnight.addingSeconds(-0.0004)), QDate(2024, 3, 12));
    EXPECT_EQ(calendar.localDate(midnight), QDate(2024, 3, 13));
}

TEST(CalendarTest, ForLocaleTakesTheLocalesFirstWeekday)
{
    EXPECT_EQ(Calendar::forLocale(QLocale(QLocale::German, QLocale::Germany), berlin),
        (Calendar { berlin, Qt::Monday }));
    EXPECT_EQ(Calendar::forLocale(QLocale(QLocale::English, QLocale::UnitedStates), berlin).firstWeekday,
        Qt::Sunday);
}

TEST(CalendarTest, InvalidZoneCountsAsUtc)
{
    const Calendar calendar { QTimeZone(), Qt::Monday };
    EXPECT_EQ(calendar.startOfDay(utc(2024, 3, 12, 23, 30)), utc(2024, 3, 12));
}

} // namespace
} // namespace plim
