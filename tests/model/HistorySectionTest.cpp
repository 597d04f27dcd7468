/*
 * Checks how a clip's pinned flag and date choose its section, and how a list of clips is split
 * into groups by section. Wall-clock times in a named zone become instants through dateAt, and
 * expectSections runs a table of them against one fixed now and calendar. The current time is
 * passed in, so the tables can state fixed dates. They pin down an order of precedence: pinned,
 * today, yesterday, this week, and earlier for what is left. The group tests build clips with
 * summary and compare whole groups by value.
 */
#include "model/HistorySection.h"
#include "model/HistorySectionGroup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the enum's own
// namespace. Moved into the unnamed namespace below, it would no longer be found and failures
// would lose the readable raw name.
void PrintTo(HistorySection value, std::ostream* out)
{
    *out << toRaw(value).toStdString();
}

namespace {

// Both zones change their clocks during the year, which the tests use to tell calendar days from
// blocks of 24 hours.
const QTimeZone berlinZone("Europe/Berlin");
const QTimeZone newYork("America/New_York");

// Reads the fields as local time in the zone and keeps only the instant, so the result no longer
// knows its zone. For example, 10:00 in Berlin on 13 March 2024 becomes 09:00 UTC. Omitted time
// fields give local midnight.
Date dateAt(const QTimeZone& zone, int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Date::fromMilliseconds(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone).toMSecsSinceEpoch());
}

struct SectionCase {
    const char* name;
    bool isPinned;
    Date date;
    HistorySection expected;
};

// The rows of a table share now and calendar, so a row differs from its neighbours only by its
// pinned flag and date.
void expectSections(const std::vector<SectionCase>& cases, Date now, const Calendar& calendar)
{
    for (const SectionCase& row : cases) {
        // Adds the row's name to a failure message. EXPECT_EQ does not stop the loop, so one run
        // reports all the failing rows.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(section(row.isPinned, row.date, now, calendar), row.expected);
    }
}

TEST(HistorySectionTest, CasesTitlesAndRawValues)
{
    const auto cases = allCases<HistorySection>();
    // This must be an ASSERT: the loop below indexes expected by the size of cases, so a sixth
    // case would read past the end of the five rows.
    ASSERT_EQ(cases.size(), 5u);
    const std::vector<std::pair<QString, QString>> expected = {
        { u"pinned"_s, u"Pinned"_s },
        { u"today"_s, u"Today"_s },
        { u"yesterday"_s, u"Yesterday"_s },
        { u"thisWeek"_s, u"This week"_s },
        { u"earlier"_s, u"Earlier"_s },
    };
    // Comparing by index also fixes the order of the cases, and the last check reads the raw value
    // back to the same case.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(toRaw(cases[i]), expected[i].first);
        EXPECT_EQ(title(cases[i]), expected[i].second);
        EXPECT_EQ(fromRaw<HistorySection>(expected[i].first), cases[i]);
    }
    // Raw values match exactly. "Today" is the title of a case whose raw value is "today", and
    // "this week" is neither the title nor the raw value of one.
    EXPECT_EQ(fromRaw<HistorySection>(u"Today"), std::nullopt);
    EXPECT_EQ(fromRaw<HistorySection>(u"this week"), std::nullopt);
}

TEST(HistorySectionTest, MidweekWithMondayStart)
{
    // Wednesday 13 March 2024, 10:00 in Berlin; the week began on Monday the 11th.
    const Calendar calendar { berlinZone, Qt::Monday };
    const Date now = dateAt(berlinZone, 2024, 3, 13, 10);
    const Date startOfToday = dateAt(berlinZone, 2024, 3, 13);
    // The start of a day or week belongs to it, so midnight today is today and one millisecond
    // less is yesterday. Tuesday lies in the current week too, but yesterday is chosen before this
    // week. Today has no upper bound: a date seven days ahead still lands there instead of falling
    // through to earlier.
    expectSections(
        {
            { "pinned a year ago", true, dateAt(berlinZone, 2023, 3, 13), HistorySection::pinned },
            { "pinned today", true, now, HistorySection::pinned },
            { "one second into today", false, startOfToday.addingSeconds(1), HistorySection::today },
            { "the start of today", false, startOfToday, HistorySection::today },
            { "now", false, now, HistorySection::today },
            { "after now", false, dateAt(berlinZone, 2024, 3, 20), HistorySection::today },
            { "one second before today", false, startOfToday.addingSeconds(-1), HistorySection::yesterday },
            { "a millisecond before today", false, startOfToday.addingSeconds(-0.001),
                HistorySection::yesterday },
            { "start of Tuesday", false, dateAt(berlinZone, 2024, 3, 12), HistorySection::yesterday },
            { "Monday evening", false, dateAt(berlinZone, 2024, 3, 11, 23, 59, 59), HistorySection::thisWeek },
            { "start of Monday", false, dateAt(berlinZone, 2024, 3, 11), HistorySection::thisWeek },
            { "last Sunday", false, dateAt(berlinZone, 2024, 3, 10, 23, 59, 59), HistorySection::earlier },
            { "a year ago", false, dateAt(berlinZone, 2023, 3, 13), HistorySection::earlier },
        },
        now, calendar);
}

TEST(HistorySectionTest, OnTheFirstDayOfTheWeekYesterdayWinsAndThisWeekIsEmpty)
{
    // Monday 11 March 2024.
    const Calendar calendar { berlinZone, Qt::Monday };
    const Date now = dateAt(berlinZone, 2024, 3, 11, 9);
    // The week starts at midnight on the 11th, which is also the start of today. Yesterday reaches
    // back to the 10th, so no instant is left for this week, and Saturday goes straight to
    // earlier.
    expectSections(
        {
            { "Monday morning", false, dateAt(berlinZone, 2024, 3, 11, 0, 5), HistorySection::today },
            { "Sunday", false, dateAt(berlinZone, 2024, 3, 10, 12), HistorySection::yesterday },
            { "Saturday night", false, dateAt(berlinZone, 2024, 3, 9, 23, 59), HistorySection::earlier },
        },
        now, calendar);
}

TEST(HistorySectionTest, SundayWeekStart)
{
    // Wednesday 13 March 2024 in New York, weeks beginning on Sunday the 10th.
    const Calendar calendar { newYork, Qt::Sunday };
    const Date now = dateAt(newYork, 2024, 3, 13, 10);
    // New York's clocks went forward on Sunday the 10th, so the week's start has to be found as a
    // local midnight. Going back 72 hours from Wednesday 00:00 lands on Saturday 23:00, exactly
    // the last row, which would then wrongly join this week.
    expectSections(
        {
            { "Monday", false, dateAt(newYork, 2024, 3, 11, 8), HistorySection::thisWeek },
            { "Sunday", false, dateAt(newYork, 2024, 3, 10, 1), HistorySection::thisWeek },
            { "Saturday", false, dateAt(newYork, 2024, 3, 9, 23), HistorySection::earlier },
        },
        now, calendar);
}

TEST(HistorySectionTest, TheCalendarsZoneDecidesWhereDaysBegin)
{
    // 01:00 on the 13th in New York is 05:00 UTC; 23:00 on the 12th there is already the 13th
    // in UTC, but in New York it is yesterday.
    const Date now = dateAt(newYork, 2024, 3, 13, 1);
    const Date lateOnTheTwelfth = dateAt(newYork, 2024, 3, 12, 23);
    // Both checks use the same two instants and change only the calendar. The earlier one is 03:00
    // UTC on the 13th, after UTC midnight but before midnight in New York.
    EXPECT_EQ(
        section(false, lateOnTheTwelfth, now, Calendar { newYork, Qt::Sunday }), HistorySection::yesterday);
    EXPECT_EQ(section(false, lateOnTheTwelfth, now, Calendar { QTimeZone::utc(), Qt::Sunday }),
        HistorySection::today);
}

TEST(HistorySectionTest, YesterdayIsACalendarDayAcrossClockChanges)
{
    // Both halves take a Monday as now, so the week begins with today. A date wrongly left out of
    // yesterday then shows up as earlier and cannot hide in this week.
    const Calendar calendar { berlinZone, Qt::Monday };
    // Monday 1 April 2024, after the 23-hour Sunday of the spring change. 24 hours before
    // midnight is Saturday 23:00, which must not count as yesterday.
    expectSections(
        {
            { "Sunday just after midnight", false, dateAt(berlinZone, 2024, 3, 31, 0, 10),
                HistorySection::yesterday },
            { "Sunday after the change", false, dateAt(berlinZone, 2024, 3, 31, 3, 0), HistorySection::yesterday },
            { "Saturday 23:30", false, dateAt(berlinZone, 2024, 3, 30, 23, 30), HistorySection::earlier },
        },
        dateAt(berlinZone, 2024, 4, 1, 0, 30), calendar);
    // Monday 28 October 2024, after the 25-hour Sunday of the autumn change. 24 hours before
    // midnight is Sunday 01:00 summer time; the hour before it is still yesterday.
    expectSections(
        {
            { "Sunday 00:30 summer time", false, dateAt(berlinZone, 2024, 10, 27, 0, 30), HistorySection::yesterday },
            { "Saturday 23:59", false, dateAt(berlinZone, 2024, 10, 26, 23, 59), HistorySection::earlier },
        },
        dateAt(berlinZone, 2024, 10, 28, 8), calendar);
}

TEST(HistorySectionTest, WeekAcrossTheTurnOfTheYear)
{
    // Thursday 2 January 2025; the week began on Monday 30 December 2024.
    const Calendar calendar { berlinZone, Qt::Monday };
    const Date now = dateAt(berlinZone, 2025, 1, 2, 9);
    // The week is found from the weekday and not from the year, so the two December days after
    // Sunday stay in the week of 2 January. Wednesday 1 January is not listed, as it would be
    // yesterday.
    expectSections(
        {
            { "Tuesday 31 December", false, dateAt(berlinZone, 2024, 12, 31, 20), HistorySection::thisWeek },
            { "Monday 30 December", false, dateAt(berlinZone, 2024, 12, 30, 8), HistorySection::thisWeek },
            { "Sunday 29 December", false, dateAt(berlinZone, 2024, 12, 29, 8), HistorySection::earlier },
        },
        now, calendar);
}

// Builds a clip whose id tells it apart from the others, which lets list comparisons notice a
// swapped or misplaced item. Both dates get the same value, so the expected groups hold whichever
// of them the grouping reads.
ClipSummary summary(std::int64_t id, Date lastCopiedAt, bool isPinned = false)
{
    ClipSummary item;
    item.id = id;
    item.preview = QString::number(id);
    item.createdAt = lastCopiedAt;
    item.lastCopiedAt = lastCopiedAt;
    item.isPinned = isPinned;
    return item;
}

TEST(HistorySectionGroupTest, EmptyListGivesNoGroups)
{
    // Sections without items are left out, so no input means an empty list and not five empty
    // groups.
    EXPECT_TRUE(HistorySectionGroup::group({}, dateAt(berlinZone, 2024, 3, 13, 10), Calendar { berlinZone, Qt::Monday })
                    .isEmpty());
}

TEST(HistorySectionGroupTest, OnlyPinnedGivesOnePinnedGroup)
{
    const Date now = dateAt(berlinZone, 2024, 3, 13, 10);
    // The second clip is years old, yet its pinned flag outranks its date and keeps it in the same
    // group.
    const QList<ClipSummary> items = { summary(1, now, true), summary(2, dateAt(berlinZone, 2020, 1, 1), true) };
    const QList<HistorySectionGroup> groups
        = HistorySectionGroup::group(items, now, Calendar { berlinZone, Qt::Monday });
    ASSERT_EQ(groups.size(), 1);
    // The extra parentheses are needed because braces do not shield commas from the preprocessor,
    // which would otherwise split the value into several macro arguments.
    EXPECT_EQ(groups[0], (HistorySectionGroup { HistorySection::pinned, items }));
    EXPECT_EQ(groups[0].id(), u"pinned"_s);
}

TEST(HistorySectionGroupTest, SectionsInDisplayOrderItemsInInputOrder)
{
    const Calendar calendar { berlinZone, Qt::Monday };
    const Date now = dateAt(berlinZone, 2024, 3, 13, 10);
    const Date today = dateAt(berlinZone, 2024, 3, 13, 9);
    const Date tuesday = dateAt(berlinZone, 2024, 3, 12, 9);
    const Date monday = dateAt(berlinZone, 2024, 3, 11, 9);
    const Date older = dateAt(berlinZone, 2024, 2, 1, 9);
    // Deliberately not sorted by date: search relevance, say.
    const QList<ClipSummary> items = {
        summary(1, older),
        summary(2, today),
        summary(3, monday),
        summary(4, tuesday, true),
        summary(5, older.addingSeconds(60)),
        summary(6, today.addingSeconds(-600)),
        summary(7, tuesday),
    };
    // Clips 4 and 7 share a date, but 4 is pinned and so leaves yesterday to 7 alone. Clip 5 is a
    // minute newer than clip 1 and still follows it, which shows that grouping does not sort by
    // date.
    const QList<HistorySectionGroup> groups = HistorySectionGroup::group(items, now, calendar);
    // Indexes are one below the ids, so items[3] is clip 4.
    const QList<HistorySectionGroup> expected = {
        { HistorySection::pinned, { items[3] } },
        { HistorySection::today, { items[1], items[5] } },
        { HistorySection::yesterday, { items[6] } },
        { HistorySection::thisWeek, { items[2] } },
        { HistorySection::earlier, { items[0], items[4] } },
    };
    EXPECT_EQ(groups, expected);
}

TEST(HistorySectionGroupTest, EqualityComparesSectionAndItems)
{
    const Date now = dateAt(berlinZone, 2024, 3, 13, 10);
    // The groups compared below are built from separate summary calls, so equality has to rest on
    // the contents.
    const HistorySectionGroup group { HistorySection::today, { summary(1, now), summary(2, now) } };
    EXPECT_EQ(group, (HistorySectionGroup { HistorySection::today, { summary(1, now), summary(2, now) } }));
    // Reuses the same items so that the section is the only difference; the next check keeps the
    // section and swaps the order of the items.
    EXPECT_NE(group, (HistorySectionGroup { HistorySection::yesterday, group.items }));
    EXPECT_NE(group, (HistorySectionGroup { HistorySection::today, { summary(2, now), summary(1, now) } }));
}

} // namespace
} // namespace plim
