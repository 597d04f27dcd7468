/*
 * Pins how an item's label and value rows turn into two lines of display text. A table of cases
 * feeds row lists to trailText and compares the joined line, while the last test covers path,
 * which picks the address and element by clip kind, and a ClipTrail object that presents both
 * lines. The rows carry their visible labels, so a changed label has to be changed here too.
 */
#include "app/history/ClipTrail.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace plim::test {
namespace {

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct TrailCase {
    const char* name;
    QList<HistoryInfoRow> rows;
    const char* trail;
};

HistoryInfoRow row(const char* label, const char* value)
{
    return HistoryInfoRow { QString::fromUtf8(label), QString::fromUtf8(value) };
}

class TrailTextTest : public ::testing::TestWithParam<TrailCase> { };

TEST_P(TrailTextTest, ReadsTheRowsIntoOneLine)
{
    EXPECT_EQ(ClipTrail::trailText(GetParam().rows), QString::fromUtf8(GetParam().trail));
}

// A count above one gives "Copied N times" with the last and first dates after it, and the first
// is dropped when it equals the last. A count that is 1, missing or not a number gives "Copied"
// with a single date: the last, or the first if there is no last. "+4" is parsed as a number, so
// its sign disappears. A size value of three parts is passed on as it stands.
INSTANTIATE_TEST_SUITE_P(Rows, TrailTextTest,
    ::testing::Values(
        TrailCase { "Full",
            { row("Type", "Text"), row("Characters · Words", "342 · 57"), row("Times copied", "3"),
                row("Last copied", "Today at 14:05"), row("First copied", "Yesterday at 09:12") },
            "Text · 342 characters · 57 words · Copied 3 times · last Today at 14:05 · first Yesterday at 09:12" },
        TrailCase { "OnceWithLast", { row("Times copied", "1"), row("Last copied", "Today at 14:05"),
                                        row("First copied", "Yesterday at 09:12") },
            "Copied Today at 14:05" },
        TrailCase { "CountMissingUsesFirstWithoutLast", { row("First copied", "Yesterday at 09:12") },
            "Copied Yesterday at 09:12" },
        TrailCase { "CountNotANumber", { row("Times copied", "often"), row("Last copied", "Today at 10:00") },
            "Copied Today at 10:00" },
        TrailCase { "EqualDatesOnlyLast", { row("Times copied", "2"), row("Last copied", "Today at 10:00"),
                                              row("First copied", "Today at 10:00") },
            "Copied 2 times · last Today at 10:00" },
        TrailCase { "NoLastFirstFollowsTheCount", { row("Times copied", "+4"), row("First copied", "Today at 10:00") },
            "Copied 4 times · first Today at 10:00" },
        TrailCase { "OddSizesUnchanged", { row("Type", "Image"), row("Characters · Words", "1 · 2 · 3") },
            "Image · 1 · 2 · 3" },
        TrailCase { "OneIsStillCharacters", { row("Characters · Words", "1 · 1") }, "1 characters · 1 words" },
        TrailCase { "FirstRowOfALabelWins", { row("Type", "Text"), row("Type", "Link") }, "Text" },
        TrailCase { "NoRows", {}, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipTrailPathTest, TheAddressIsLeftOutOfALinkClipAndTheLineOutWithoutParts)
{
    const QList<HistoryInfoRow> rows { row("URL", "https://example.org/a"), row("Element", "Heading “Notes”") };
    EXPECT_EQ(ClipTrail::path(ClipKind::text, rows),
        (ClipTrail::Path { QStringLiteral("https://example.org/a"), QStringLiteral("Heading “Notes”") }));
    EXPECT_EQ(ClipTrail::path(ClipKind::url, rows), (ClipTrail::Path { std::nullopt, QStringLiteral("Heading “Notes”") }));
    EXPECT_EQ(ClipTrail::path(ClipKind::text, {}), ClipTrail::Path {});

    ClipTrail trail;
    trail.present(ClipKind::text, rows);
    EXPECT_TRUE(trail.hasPathLine());
    EXPECT_EQ(trail.pathAccessibleName(), QStringLiteral("URL https://example.org/a, Element Heading “Notes”"));
    // The same object is presented a second time, so the path line from the first call has to go.
    // These rows hold nothing for the trail either, which leaves that line empty.
    trail.present(ClipKind::url, { row("URL", "https://example.org/a") });
    EXPECT_FALSE(trail.hasPathLine());
    EXPECT_EQ(trail.trailLine(), QString());
}

} // namespace
} // namespace plim::test
