/*
 * Checks the conversion between time texts and seconds in both directions, and the trimming of
 * page titles. Number words are turned into digits, clocks and unit counts are read as whole
 * seconds, and seconds are written back as clock text or as a label of position and duration.
 * Reading and writing share one upper limit, 1000000000 seconds, beyond which there is no result
 * instead of a wrong one. Most tests walk a table of inputs and print the failing input.
 */
#include "capture/media/MediaTimeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plim::MediaContext {
namespace {

using Seconds = std::optional<std::int64_t>;
using Pair = std::optional<TimePair>;

TEST(MediaTimeTextTest, ParseTimePairReadsClocksThenSpokenTimes)
{
    struct Case {
        const char* text;
        Pair expected;
    };
    // A clock adds up as 1:02:03 = 3600 + 120 + 3 = 3723. Of three clocks the first two count.
    // Spoken times are split at "of", and the part before it must hold a time: "5 seconds of the
    // clip" gives 5 without a duration, while "the clip of 5 seconds" gives nothing. Bare numbers
    // such as "83 of 296" have no unit and are not times.
    const Case cases[] = {
        { "1:23 / 4:56", TimePair { 83, 296 } },
        { "  1:23 of 4:56\n", TimePair { 83, 296 } },
        { "Elapsed 1:02:03", TimePair { 3723, std::nullopt } },
        { "0:01 0:02 0:03", TimePair { 1, 2 } },
        // Part of a longer run of digits and colons: not a clock, and no unit word either.
        { "123:45", std::nullopt },
        { "1:2:3", std::nullopt },
        { "1 minute 23 seconds of 4 minutes 56 seconds", TimePair { 83, 296 } },
        { "one hour of two hours", TimePair { 3600, 7200 } },
        { "83 of 296", std::nullopt },
        { "5 seconds of the clip", TimePair { 5, std::nullopt } },
        { "5 seconds", TimePair { 5, std::nullopt } },
        { "the clip of 5 seconds", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseTimePair(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(MediaTimeTextTest, ParseTimeReadsOneClockOrUnitCounts)
{
    struct Case {
        const char* text;
        Seconds expected;
    };
    // Each unit counts once, so a repeated "1 hour" stays at 3600. Different units add up: one
    // hour and twenty-three minutes are 3600 + 1380 = 4980. Case and leading text do not matter,
    // but a unit word without a count gives nothing, and neither does the short form "2h".
    const Case cases[] = {
        { "12:34", 754 },
        { " 1:02:03 ", 3723 },
        { "2h", std::nullopt },
        { "twenty-five seconds", 25 },
        { "1 hour 1 hour", 3600 },
        { "Seek, 2 Minutes 5 Seconds", 125 },
        { "one hour twenty-three minutes", 4980 },
        { "elapsed time in seconds", std::nullopt },
        // A digit run other than ASCII matches the unit pattern but reads as 0.
        { "\u0661\u0662 seconds", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseTime(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Labels come from other applications: numbers that do not fit give no time rather than a
// wrapped or undefined one.
TEST(MediaTimeTextTest, TimesTooLargeGiveNoTime)
{
    // The failures differ: the first number does not fit 64 bits, the second fits but would
    // overflow when multiplied by 3600, and 277778 hours come to 1000000800 seconds, just over the
    // limit. The number words multiply up past the 64-bit range.
    const char* texts[] = {
        "99999999999999999999 seconds",
        "9223372036854775807 hours",
        "1000000001 seconds",
        "277778 hours",
        "ninety hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred seconds",
        "ninety hundred hundred hundred hundred hundred hundred hundred hundred thousand seconds",
    };
    for (const char* text : texts) {
        EXPECT_EQ(parseTime(QString::fromUtf8(text)), std::nullopt) << text;
        EXPECT_EQ(parseTimePair(QString::fromUtf8(text)), std::nullopt) << text;
    }
    // The limit itself is still a valid time; one second more, in the list above, is not.
    EXPECT_EQ(parseTime(QStringLiteral("1000000000 seconds")), Seconds(1000000000));
    // The first time survives a second one that does not.
    EXPECT_EQ(parseTimePair(QStringLiteral("1 minute of 99999999999999999999 seconds")),
        Pair(TimePair { 60, std::nullopt }));
}

TEST(MediaTimeTextTest, ClockSecondsReadsBase60Pieces)
{
    struct Case {
        const char* text;
        Seconds expected;
    };
    // Each piece is added to sixty times the total so far, and a piece that is empty or not a
    // number counts as 0: "1:x:03" is 3600 + 0 + 3. The limit applies to the sum: 277777:46:40 is
    // 999997200 + 2760 + 40, exactly 1000000000, and one second more gives nothing.
    const Case cases[] = {
        { "1:23", 83 },
        { "1:02:03", 3723 },
        { "::7", 7 },
        { "a:05", 5 },
        { "1:x:03", 3603 },
        { "", 0 },
        { "99999999999999999999:00", std::nullopt },
        { "1000000001", std::nullopt },
        { "277777:46:40", 1000000000 },
        { "277777:46:41", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(clockSeconds(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(MediaTimeTextTest, DigitizeNumberWords)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Neighbouring number words add up, so "nineteen  ninety" is 109, while "hundred" and
    // "thousand" multiply what precedes them: 2 * 1000 + 5 * 100 = 2500. Without a number before
    // it, a scale word stays as text. "and" ends a run, so "twenty one thousand and one" gives two
    // numbers. A product too large stops at the highest signed 64-bit value, which the time
    // parsers then reject as over their limit.
    const Case cases[] = {
        { "one hour twenty-three minutes", "1 hour 23 minutes" },
        { "two thousand five hundred", "2500" },
        { "a hundred", "a hundred" },
        { "thousand seconds", "thousand seconds" },
        { "zero", "0" },
        { "nineteen  ninety", "109" },
        { "one two three", "6" },
        { "twenty one thousand and one", "21000 and 1" },
        { "-", "" },
        { "ninety hundred hundred hundred hundred hundred hundred hundred hundred hundred hundred",
            "9223372036854775807" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(digitizeNumberWords(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(MediaTimeTextTest, FormatTimeWritesClockText)
{
    struct Case {
        Tenths tenths;
        double seconds;
        std::optional<QString> expected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Fractions are cut off, not rounded: 83.96 shows 1:23.9 and 3599.5 stays at 59:59. Only a
    // value a hair below the next step, like 2.9999999, moves up to it. Finite negative values
    // show as zero, however large, but infinities and NaN give no text.
    const Case cases[] = {
        { Tenths::omitted, 83.9, QStringLiteral("1:23") },
        { Tenths::shown, 83.96, QStringLiteral("1:23.9") },
        { Tenths::omitted, 3725, QStringLiteral("1:02:05") },
        { Tenths::shown, 3725, QStringLiteral("1:02:05.0") },
        { Tenths::omitted, -5, QStringLiteral("0:00") },
        { Tenths::shown, -0.05, QStringLiteral("0:00.0") },
        { Tenths::omitted, 2.9999999, QStringLiteral("0:03") },
        { Tenths::shown, 59.99, QStringLiteral("0:59.9") },
        { Tenths::omitted, 3599.5, QStringLiteral("59:59") },
        { Tenths::omitted, 36000, QStringLiteral("10:00:00") },
        { Tenths::omitted, 1e9, QStringLiteral("277777:46:40") },
        { Tenths::shown, 999999999.9, QStringLiteral("277777:46:39.9") },
        { Tenths::omitted, -1e300, QStringLiteral("0:00") },
        { Tenths::omitted, 1e9 + 1, std::nullopt },
        { Tenths::shown, 1e300, std::nullopt },
        { Tenths::omitted, infinity, std::nullopt },
        { Tenths::shown, -infinity, std::nullopt },
        { Tenths::omitted, std::nan(""), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTime(c.tenths, c.seconds), c.expected) << c.seconds;
}

TEST(MediaTimeTextTest, TimeLabelJoinsPositionAndDuration)
{
    // The tenths setting affects the position alone; the duration is shown in whole seconds either
    // way, so 296.7 reads 4:56.
    EXPECT_EQ(timeLabel(83.5, 296.7, Tenths::shown), QStringLiteral("1:23.5 / 4:56"));
    EXPECT_EQ(timeLabel(83.5, std::nullopt, Tenths::shown), QStringLiteral("1:23.5"));
    EXPECT_EQ(timeLabel(83.5, 296.7, Tenths::omitted), QStringLiteral("1:23 / 4:56"));
    // A duration that cannot be written is left out and the position stands alone. A position that
    // cannot be written, as in the next checks, leaves no label at all.
    EXPECT_EQ(
        timeLabel(83.5, std::numeric_limits<double>::infinity(), Tenths::omitted), QStringLiteral("1:23"));
    EXPECT_EQ(timeLabel(std::nan(""), 296.7, Tenths::omitted), std::nullopt);
    EXPECT_EQ(timeLabel(2e9, 296.7, Tenths::omitted), std::nullopt);
}

TEST(MediaTimeTextTest, CleanTitleRemovesCountAndSiteName)
{
    struct Case {
        const char* title;
        // Null stands for a title without a known page; the site name then stays.
        const char* page;
        const char* expected;
    };
    const char* streamly = "https://video.streamly.example/watch?v=1";
    // A leading count goes whatever the page is. The last part of the title goes only if it
    // matches a name in the page's host, ignoring case and spaces, so "Streamly TV" matches
    // streamlytv. The host's last label does not count: "Example" stays, and so does "Streamly"
    // for the one-label host. The separator needs spaces around it, and a title that is only the
    // site name is kept.
    const Case cases[] = {
        { "(3) Lecture 4 - Streamly", streamly, "Lecture 4" },
        { "(99+)   Lecture 4 - Streamly", streamly, "Lecture 4" },
        { "(3) Lecture 4 - Streamly", "https://video.other.example/", "Lecture 4 - Streamly" },
        { "(3) Lecture 4 - Streamly", nullptr, "Lecture 4 - Streamly" },
        { "Part 1 - Part 2 | Streamly", streamly, "Part 1 - Part 2" },
        { "Streamly", streamly, "Streamly" },
        { "  Lecture 4 \u2014 STREAMLY \n", streamly, "Lecture 4" },
        { "Lecture 4 \u00b7 Streamly TV", "https://streamlytv.example/", "Lecture 4" },
        { "Lecture 4 - Streamly", "https://streamly/", "Lecture 4 - Streamly" },
        { "Lecture 4 - Example", streamly, "Lecture 4 - Example" },
        { "Lecture 4 - Streamly", "file:///home/user/streamly.html", "Lecture 4 - Streamly" },
        { "Lecture 4-Streamly", streamly, "Lecture 4-Streamly" },
        { "(3)Lecture", nullptr, "Lecture" },
        { "Lecture (3)", nullptr, "Lecture (3)" },
    };
    for (const Case& c : cases) {
        std::optional<QUrl> page;
        if (c.page)
            page = QUrl(QString::fromUtf8(c.page));
        EXPECT_EQ(cleanTitle(QString::fromUtf8(c.title), page), QString::fromUtf8(c.expected)) << c.title;
    }
}

} // namespace
} // namespace plim::MediaContext
