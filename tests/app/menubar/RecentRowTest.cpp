/*
 * Pins down the text a recent clip's row shows: its title, its age, and the accessible value and
 * help. The functions under test take a summary, and where needed a fixed current time, and return
 * strings, so no widget or store is involved. Titles and ages run as tables of cases, where the
 * name of a case becomes part of the test's name.
 */
#include "app/menubar/RecentRow.h"

#include <gtest/gtest.h>

namespace plim::test {

namespace {

    // Builds a summary with just the fields the title cases vary. A source title can be absent
    // (nullopt) or present but empty, and the cases use both; the image size is likewise optional.
    ClipSummary item(QString preview, ClipKind kind = ClipKind::text, bool hasContext = false,
        std::optional<QString> sourceTitle = std::nullopt, std::optional<std::int64_t> width = std::nullopt,
        std::optional<std::int64_t> height = std::nullopt)
    {
        ClipSummary summary;
        summary.imageWidth = width;
        summary.imageHeight = height;
        summary.preview = std::move(preview);
        summary.kind = kind;
        summary.hasContext = hasContext;
        summary.sourceTitle = std::move(sourceTitle);
        return summary;
    }

} // namespace

// For pictures the size makes the title: 320 by 200 gives "Image 320×200". A mixed clip counts as
// a picture when its preview merely repeats the source title, while a preview with words of its
// own, such as "a caption", is kept.
struct TitleCase {
    const char* name;
    ClipSummary item;
    QString title;
};

class RecentRowTitleTest : public ::testing::TestWithParam<TitleCase> { };

// Plain text takes its first line that is not blank, trimmed at both ends, with tabs and the
// no-break space counted as blank. The zero-width space U+200B is not, so it stays around "word".
TEST_P(RecentRowTitleTest, Title)
{
    EXPECT_EQ(RecentRow::title(GetParam().item), GetParam().title);
}

// Text opening with "[Context]" is titled by its quoted line with the outer quotes stripped: ""the
// quoted words" loses them, and a line of nothing but quotes leaves an empty title. Text opening
// with "<selection>" tries the source title, then the "Source:" line, then its own first line, so
// an empty source title leads to "Editor one". "[not context" and lower-case "source:" are no
// markers, and keep their first line although a source title is given.
INSTANTIATE_TEST_SUITE_P(Rule, RecentRowTitleTest,
    ::testing::Values(
        TitleCase { "emptyImage", item(QString(), ClipKind::image), QStringLiteral("Image") },
        TitleCase { "blankLink", item(QStringLiteral("\n \t\r\n\u2028"), ClipKind::url), QStringLiteral("Link") },
        TitleCase { "firstNonBlankTrimmed", item(QStringLiteral("\n\n   \u00A0 indented text \t\nsecond")),
            QStringLiteral("indented text") },
        TitleCase { "otherSpacesKept", item(QStringLiteral("\u200Bword\u200B")), QStringLiteral("\u200Bword\u200B") },
        TitleCase { "contextQuotedLine",
            item(QStringLiteral("[Context]\nSource: Firefox\n\"\"the quoted words\"\nmore"), ClipKind::text, false,
                QStringLiteral("Page")),
            QStringLiteral("the quoted words") },
        TitleCase { "quotedOnlyQuotes", item(QStringLiteral("[Context]\n\"\"\"\nSource: x"), ClipKind::text),
            QString() },
        TitleCase { "angleTakesSourceTitle", item(QStringLiteral("<selection>\nSource: Editor"), ClipKind::text, false,
            QStringLiteral("Notes.txt")), QStringLiteral("Notes.txt") },
        TitleCase { "angleTakesSourceText", item(QStringLiteral("<selection>\nbody\nSource: \t Editor one \t"),
            ClipKind::text, false, QString()), QStringLiteral("Editor one") },
        TitleCase { "angleFallsToFirstLine", item(QStringLiteral("<selection>\nbody")), QStringLiteral("<selection>") },
        TitleCase { "sourceLineFirst", item(QStringLiteral("Source:   Terminal")), QStringLiteral("Terminal") },
        TitleCase { "hasContextFlag", item(QStringLiteral("plain words"), ClipKind::text, true, QStringLiteral("Doc")),
            QStringLiteral("Doc") },
        TitleCase { "openBracketOnly", item(QStringLiteral("[not context\n\"quoted\""), ClipKind::text, false,
            QStringLiteral("Doc")), QStringLiteral("[not context") },
        TitleCase { "imageNamedByItsSize",
            item(QStringLiteral("FeatherPad"), ClipKind::image, false, QStringLiteral("FeatherPad"), 320, 200),
            QStringLiteral("Image 320\u00D7200") },
        TitleCase { "mixOfOnlyTheSourceTitleIsAPicture",
            item(QStringLiteral("FeatherPad"), ClipKind::mixed, false, QStringLiteral("FeatherPad"), 64, 48),
            QStringLiteral("Image 64\u00D748") },
        TitleCase { "mixWithItsOwnWordsKeepsThem",
            item(QStringLiteral("a caption"), ClipKind::mixed, false, QStringLiteral("FeatherPad"), 64, 48),
            QStringLiteral("a caption") },
        TitleCase { "caseSensitiveSource", item(QStringLiteral("source: lower"), ClipKind::mixed, false,
            QStringLiteral("Doc")), QStringLiteral("source: lower") }),
    [](const auto& info) { return std::string(info.param.name); });

struct AgeCase {
    const char* name;
    double seconds;
    QString text;
};

class RecentRowAgeTest : public ::testing::TestWithParam<AgeCase> { };

TEST_P(RecentRowAgeTest, Age)
{
    // A fixed current time keeps the ages exact, independent of the clock when the test runs.
    const Date now = Date::fromMilliseconds(1'797'242'400'000);
    // The seconds are subtracted, so a positive value lies in the past. The "future" case of -500
    // puts the copy 500 seconds ahead of now, and it must read "now" instead of a negative age.
    EXPECT_EQ(RecentRow::ageText(now.addingSeconds(-GetParam().seconds), now), GetParam().text);
}

// Ages are cut down to whole units, not rounded: 3599 seconds are 59.98 minutes and give "59m",
// and 86399 seconds give "23h". Days are the largest unit, so a thousand of them stay "1000d".
INSTANTIATE_TEST_SUITE_P(Rule, RecentRowAgeTest,
    ::testing::Values(AgeCase { "zero", 0, QStringLiteral("now") }, AgeCase { "almostMinute", 59.9, QStringLiteral("now") },
        AgeCase { "future", -500, QStringLiteral("now") }, AgeCase { "minute", 60, QStringLiteral("1m") },
        AgeCase { "almostHour", 3599, QStringLiteral("59m") }, AgeCase { "hour", 3600, QStringLiteral("1h") },
        AgeCase { "almostDay", 86399, QStringLiteral("23h") }, AgeCase { "day", 86400, QStringLiteral("1d") },
        AgeCase { "fortyDays", 40 * 86400.0, QStringLiteral("40d") },
        AgeCase { "thousandDays", 1000 * 86400.0 + 5, QStringLiteral("1000d") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentRowAccessibilityTest, ValueAndHelpNameTheSourceAgeAndPin)
{
    const Date now = Date::fromMilliseconds(1'797'242'400'000);
    ClipSummary summary = item(QStringLiteral("words"));
    summary.lastCopiedAt = now.addingSeconds(-300);
    EXPECT_EQ(RecentRow::accessibilityValue(summary, QStringLiteral("Text Editor"), now),
        QStringLiteral("Text Editor, 5m ago"));
    summary.isPinned = true;
    EXPECT_EQ(RecentRow::accessibilityValue(summary, std::nullopt, now), QStringLiteral("5m ago, pinned"));
    // A copy dated 10 seconds ahead counts as new. Its wording changes to "just now", since adding
    // "ago" to the short form would read "now ago".
    summary.lastCopiedAt = now.addingSeconds(10);
    EXPECT_EQ(RecentRow::accessibilityValue(summary, std::nullopt, now), QStringLiteral("just now, pinned"));
    EXPECT_EQ(RecentRow::helpText(QStringLiteral("Text Editor")), QStringLiteral("Text Editor \u00B7 Click to copy again"));
    EXPECT_EQ(RecentRow::helpText(std::nullopt), QStringLiteral("Click to copy again"));
    // An empty source name is treated like a missing one, so the text does not begin with a stray
    // dot.
    EXPECT_EQ(RecentRow::helpText(QString()), QStringLiteral("Click to copy again"));
}

} // namespace plim::test
