/*
 * Checks the label and value rows that describe a history entry, from the type label through the
 * counts to the relative dates. The fixture fixes the present moment, the calendar and a minimal
 * input, and the tests fill in further fields and compare the rows that HistoryInfo builds. Day
 * words such as Today depend on the calendar's zone, while the locale shapes times, dates and
 * grouped numbers. The words themselves stay English, even with the German locale.
 */
#include "model/HistoryInfo.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {

// Sits in the row type's own namespace, where GoogleTest looks it up, so that a failed comparison
// prints readable rows.
void PrintTo(const HistoryInfoRow& row, std::ostream* out)
{
    *out << '{' << row.label.toStdString() << ": " << row.value.toStdString() << '}';
}

namespace {

// The zone is named outright, so the expected texts do not depend on the machine's own time zone.
const QTimeZone berlin("Europe/Berlin");
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Reads the date and time as wall-clock time in the given zone and returns that instant.
Date at(const QTimeZone& zone, int year, int month, int day, int hour = 0, int minute = 0)
{
    return Date::fromMilliseconds(
        QDateTime(QDate(year, month, day), QTime(hour, minute), zone).toMSecsSinceEpoch());
}

class HistoryInfoTest : public ::testing::Test {
protected:
    const Calendar calendar { berlin, Qt::Monday };
    // Wednesday 13 March 2024, 10:00 in Berlin.
    const Date now = at(berlin, 2024, 3, 13, 10);

    // Both copy times lie on the same day as now, so they read as "Today at". The optional fields
    // are left unset, and a test adds the ones it needs.
    HistoryInfoInput input(ClipKind kind = ClipKind::text) const
    {
        HistoryInfoInput in;
        in.kind = kind;
        in.copyCount = 1;
        in.firstCopied = at(berlin, 2024, 3, 13, 9, 5);
        in.lastCopied = at(berlin, 2024, 3, 13, 9, 41);
        return in;
    }
};

TEST_F(HistoryInfoTest, TypeLabel)
{
    struct Row {
        ClipKind kind;
        bool hasContext;
        std::optional<ContentType> contentType;
        QString label;
    };
    // With context the label names the content type, unless that is missing or is text. Then image
    // and mixed clips fall back to Image, and the other kinds show Context alone. An image with
    // content type table is therefore "Context · Table", and with text it is "Context · Image".
    const std::vector<Row> rows = {
        { ClipKind::text, false, std::nullopt, u"Text"_s },
        { ClipKind::image, false, std::nullopt, u"Image"_s },
        { ClipKind::url, false, std::nullopt, u"Link"_s },
        { ClipKind::file, false, std::nullopt, u"File"_s },
        { ClipKind::mixed, false, std::nullopt, u"Image and text"_s },
        // Without context the content type does not count.
        { ClipKind::text, false, ContentType::code, u"Text"_s },
        { ClipKind::text, true, ContentType::code, u"Context \u00B7 Code"_s },
        { ClipKind::image, true, ContentType::table, u"Context \u00B7 Table"_s },
        { ClipKind::mixed, true, std::nullopt, u"Context \u00B7 Image"_s },
        { ClipKind::image, true, ContentType::text, u"Context \u00B7 Image"_s },
        { ClipKind::text, true, ContentType::text, u"Context"_s },
        { ClipKind::url, true, std::nullopt, u"Context"_s },
        { ClipKind::file, true, ContentType::folder, u"Context \u00B7 Folder"_s },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label.toStdString());
        HistoryInfoInput in = input(row.kind);
        in.hasContext = row.hasContext;
        in.contentType = row.contentType;
        EXPECT_EQ(HistoryInfo::typeLabel(in), row.label);
    }
    // Every content type but text is named, capitalised.
    const std::vector<QString> names = { u"Audio"_s, u"Video"_s, u"Media"_s, u"Image"_s, u"File"_s,
        u"Folder"_s, u"Table"_s, u"List"_s, u"Code"_s, u"Link"_s };
    const auto types = allCases<ContentType>();
    // Runs over the names and not over the types, so the first ten content types have to be
    // declared in the order of this list.
    for (std::size_t i = 0; i < names.size(); ++i) {
        HistoryInfoInput in = input();
        in.hasContext = true;
        in.contentType = types[i];
        EXPECT_EQ(HistoryInfo::typeLabel(in), u"Context \u00B7 "_s + names[i]);
    }
}

TEST_F(HistoryInfoTest, OnlyTheAlwaysShownRowsWithoutOptionalFields)
{
    const QList<HistoryInfoRow> expected = {
        { u"Type"_s, u"Text"_s },
        { u"Times copied"_s, u"1"_s },
        { u"Last copied"_s, u"Today at 9:41 AM"_s },
        { u"First copied"_s, u"Today at 9:05 AM"_s },
    };
    EXPECT_EQ(HistoryInfo::rows(input(), now, calendar, english), expected);
}

TEST_F(HistoryInfoTest, EveryRowInDisplayOrder)
{
    // The text fields hold stray white space on purpose. It is trimmed at the ends, and inside the
    // element a line break with two spaces, or a tab, becomes one space.
    HistoryInfoInput in = input(ClipKind::text);
    in.hasContext = true;
    in.contentType = ContentType::code;
    in.appName = u"  Text Editor "_s;
    in.document = u"notes.md"_s;
    in.url = u"\nhttps://example.com/a\n"_s;
    in.element = u"button\n  \"Save\"\tlabel"_s;
    in.stats = TextStats(1234567, 1000);
    in.copyCount = 4200;
    // Two days before now, so this row shows the full date while the last copy still says Today.
    in.firstCopied = at(berlin, 2024, 3, 11, 21, 7);
    const QList<HistoryInfoRow> expected = {
        { u"Source"_s, u"Text Editor"_s },
        { u"Type"_s, u"Context \u00B7 Code"_s },
        { u"Document"_s, u"notes.md"_s },
        { u"URL"_s, u"https://example.com/a"_s },
        { u"Element"_s, u"button \"Save\" label"_s },
        { u"Characters \u00B7 Words"_s, u"1,234,567 \u00B7 1,000"_s },
        { u"Times copied"_s, u"4200"_s },
        { u"Last copied"_s, u"Today at 9:41 AM"_s },
        { u"First copied"_s, u"Mar 11, 2024, 9:07 PM"_s },
    };
    EXPECT_EQ(HistoryInfo::rows(in, now, calendar, english), expected);

    // The counts follow the locale; the copy count never does.
    const QList<HistoryInfoRow> inGerman = HistoryInfo::rows(in, now, calendar, german);
    // Has to be fatal, as the lines below index up to row 8.
    ASSERT_EQ(inGerman.size(), expected.size());
    EXPECT_EQ(inGerman[5].value, u"1.234.567 \u00B7 1.000"_s);
    EXPECT_EQ(inGerman[6].value, u"4200"_s);
    EXPECT_EQ(inGerman[8].value, u"11.03.2024, 21:07"_s);
}

TEST_F(HistoryInfoTest, BlankFieldsAndStatsAndCopyCounts)
{
    // Fields with only white space count as missing, and so do statistics with no characters and
    // no words. That leaves the four rows that are always shown.
    HistoryInfoInput in = input();
    in.appName = u"   "_s;
    in.document = u""_s;
    in.url = u"\n\t"_s;
    in.stats = TextStats(0, 0);
    in.copyCount = 0;
    QList<HistoryInfoRow> rows = HistoryInfo::rows(in, now, calendar, english);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].label, u"Type"_s);
    // A copy count below 1 is shown as 1, here for 0 and further down for -2.
    EXPECT_EQ(rows[1], (HistoryInfoRow { u"Times copied"_s, u"1"_s }));

    // Zero words alone do not hide the row; three characters are enough to show it.
    in.stats = TextStats(3, 0);
    in.copyCount = -2;
    rows = HistoryInfo::rows(in, now, calendar, english);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1], (HistoryInfoRow { u"Characters \u00B7 Words"_s, u"3 \u00B7 0"_s }));
    EXPECT_EQ(rows[2], (HistoryInfoRow { u"Times copied"_s, u"1"_s }));
    // A row's label doubles as its id.
    EXPECT_EQ(rows[1].id(), u"Characters \u00B7 Words"_s);
}

struct RelativeCase {
    const char* name;
    Date date;
    QString english;
    QString german;
};

TEST_F(HistoryInfoTest, RelativeDate)
{
    // Calendar days count, not elapsed hours. Midnight at the start of the 12th is 34 hours before
    // now and still Yesterday, while a time later on the 13th is already Today. The following day
    // has no word of its own and gets the full date.
    const std::vector<RelativeCase> cases = {
        { "earlier today", at(berlin, 2024, 3, 13, 0, 1), u"Today at 12:01 AM"_s, u"Today at 00:01"_s },
        { "later today", at(berlin, 2024, 3, 13, 23, 59), u"Today at 11:59 PM"_s, u"Today at 23:59"_s },
        { "the previous day", at(berlin, 2024, 3, 12, 0, 0), u"Yesterday at 12:00 AM"_s,
            u"Yesterday at 00:00"_s },
        { "two days back", at(berlin, 2024, 3, 11, 23, 59), u"Mar 11, 2024, 11:59 PM"_s,
            u"11.03.2024, 23:59"_s },
        { "the next day", at(berlin, 2024, 3, 14, 8, 0), u"Mar 14, 2024, 8:00 AM"_s, u"14.03.2024, 08:00"_s },
        { "a year back", at(berlin, 2023, 3, 13, 10, 0), u"Mar 13, 2023, 10:00 AM"_s,
            u"13.03.2023, 10:00"_s },
    };
    for (const RelativeCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HistoryInfo::relativeDate(row.date, now, calendar, english), row.english);
        EXPECT_EQ(HistoryInfo::relativeDate(row.date, now, calendar, german), row.german);
    }
}

TEST_F(HistoryInfoTest, RelativeDateUsesTheCalendarsZone)
{
    // 23:30 UTC on the 12th is 00:30 on the 13th in Berlin: today there, yesterday in UTC.
    const Date date = at(QTimeZone::utc(), 2024, 3, 12, 23, 30);
    // now is 10:00 in Berlin and 09:00 in UTC, the 13th in both, so only the day of the other date
    // changes with the zone.
    EXPECT_EQ(HistoryInfo::relativeDate(date, now, calendar, german), u"Today at 00:30"_s);
    EXPECT_EQ(HistoryInfo::relativeDate(date, now, Calendar { QTimeZone::utc(), Qt::Monday }, german),
        u"Yesterday at 23:30"_s);
}

TEST_F(HistoryInfoTest, YesterdayIsTheCalendarDayBeforeAcrossClockChanges)
{
    // Monday 1 April 2024, 00:30: 24 hours earlier is Saturday 23:30, as Sunday had 23 hours.
    const Date afterSpring = at(berlin, 2024, 4, 1, 0, 30);
    EXPECT_EQ(HistoryInfo::relativeDate(at(berlin, 2024, 3, 31, 0, 10), afterSpring, calendar, german),
        u"Yesterday at 00:10"_s);
    // This is only 23 hours and 45 minutes earlier, as the 31st lost an hour, but it is two
    // calendar days back and so gets the full date.
    EXPECT_EQ(HistoryInfo::relativeDate(at(berlin, 2024, 3, 30, 23, 45), afterSpring, calendar, german),
        u"30.03.2024, 23:45"_s);
    // Sunday 27 October 2024, 23:30, at the end of a 25-hour day: 24 hours earlier is still
    // Sunday, but the day before is Saturday.
    const Date endOfLongDay = at(berlin, 2024, 10, 27, 23, 30);
    EXPECT_EQ(HistoryInfo::relativeDate(at(berlin, 2024, 10, 26, 12, 0), endOfLongDay, calendar, german),
        u"Yesterday at 12:00"_s);
    // 24 hours and 15 minutes earlier because of the repeated hour, yet still the same day.
    EXPECT_EQ(HistoryInfo::relativeDate(at(berlin, 2024, 10, 27, 0, 15), endOfLongDay, calendar, german),
        u"Today at 00:15"_s);
}

TEST_F(HistoryInfoTest, RelativeDateHasOnlyPlainSpaces)
{
    // The locale's time pattern puts a narrow no-break space before AM and PM.
    const QString text = HistoryInfo::relativeDate(at(berlin, 2024, 3, 9, 18, 30), now, calendar, english);
    EXPECT_EQ(text, u"Mar 9, 2024, 6:30 PM"_s);
    // U+202F and U+00A0 look like a plain space on screen but do not compare equal to one, so text
    // holding them would not match a search typed with ordinary spaces.
    EXPECT_FALSE(text.contains(QChar(0x202F)));
    EXPECT_FALSE(text.contains(QChar(0x00A0)));
}

} // namespace
} // namespace plim
