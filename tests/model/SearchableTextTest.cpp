/*
 * Checks how optional pieces of a clip are merged into one searchable string. Parts are trimmed,
 * blank ones dropped and the rest joined by line feeds, after which the whole is cut to a maximum
 * number of user-perceived characters. The small helper fills in the parts a test does not care
 * about.
 */
#include "model/SearchableText.h"

#include "model/TextHelpers.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Text = std::optional<QString>;

// Takes selected before recognized, matching the output order, while build expects recognized
// second and selected third.
QString buildText(Text text, Text selected = {}, Text recognized = {})
{
    return SearchableText::build(
        text, recognized, selected, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

TEST(SearchableTextTest, PartsInOrderTrimmedAndJoined)
{
    // The picture text is passed second but comes out third, after the selection. The blank list
    // entry leaves no empty line behind.
    const QString result = SearchableText::build(QStringLiteral("  body text \n"),
        QStringLiteral("\tseen in picture"), QStringLiteral("selected"),
        QStringList { QStringLiteral("a.txt"), QStringLiteral(" \n "), QStringLiteral("b.pdf") },
        QStringLiteral("Title\u00A0"), QStringLiteral("https://example.com/x"), QStringLiteral("Results"),
        QStringLiteral("\u2028main > p"));
    EXPECT_EQ(result,
        QStringLiteral("body text\nselected\nseen in "
                       "picture\na.txt\nb.pdf\nTitle\nhttps://example.com/x\nResults\nmain > p"));
}

TEST(SearchableTextTest, NothingToAddGivesEmptyText)
{
    // QString treats null and empty as equal, so this does not tell which of the two is returned.
    EXPECT_EQ(SearchableText::build({}, {}, {}, {}, {}, {}, {}, {}), QString());
    const QString blank = QStringLiteral(" \t\r\n\u0085\u2029\u3000");
    EXPECT_EQ(SearchableText::build(
                  blank, blank, blank, QStringList { blank, QString() }, blank, blank, blank, blank),
        QString());
}

TEST(SearchableTextTest, SelectedTextComparedAsPassed)
{
    EXPECT_EQ(buildText(QStringLiteral("same"), QStringLiteral("same")), QStringLiteral("same"));
    // The duplicate check runs before trimming: " same\n" differs from "same", so both are kept
    // and only then become alike.
    EXPECT_EQ(buildText(QStringLiteral("same"), QStringLiteral(" same\n")), QStringLiteral("same\nsame"));
    EXPECT_EQ(buildText(std::nullopt, QStringLiteral("only selected")), QStringLiteral("only selected"));
    EXPECT_EQ(
        buildText(QStringLiteral("text"), std::nullopt, QStringLiteral("ocr")), QStringLiteral("text\nocr"));
}

TEST(SearchableTextTest, CutAtTheLimitInUserPerceivedCharacters)
{
    const qsizetype limit = SearchableText::maxLength;
    // Fatal on mismatch, because the strings below are sized from this limit.
    ASSERT_EQ(limit, 65536);
    const QString exact(limit, QLatin1Char('a'));
    EXPECT_EQ(buildText(exact), exact);

    const QString oneOver = exact + QLatin1Char('b');
    EXPECT_EQ(buildText(oneOver), exact);

    // Two parts: the joining line feed counts as a character too.
    const QString firstPart(limit - 2, QLatin1Char('a'));
    // 65,534 letters, the line feed and "b" make 65,536, so "c" is dropped.
    EXPECT_EQ(buildText(firstPart, QStringLiteral("bc")), firstPart + QStringLiteral("\nb"));

    // A family emoji of seven code points (eleven UTF-16 units) at position 65,536 stays whole.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    ASSERT_EQ(graphemeCount(family), 1);
    // Leaves room for exactly one character, so the emoji is the last to fit and "zz" is cut. The
    // result is longer than the limit in UTF-16 units, at 65,535 + 11.
    const QString prefix(limit - 1, QLatin1Char('a'));
    const QString result = buildText(prefix + family + QStringLiteral("zz"));
    EXPECT_EQ(result, prefix + family);
    EXPECT_EQ(graphemeCount(result), limit);

    // Many-unit characters below the limit are not cut just because of their UTF-16 length.
    QString accents;
    // 40,000 characters of two units each make 80,000 units, above the limit as units but below it
    // as characters.
    for (int i = 0; i < 40000; ++i) {
        accents += QStringLiteral("e\u0301");
    }
    EXPECT_EQ(buildText(accents), accents);
}

} // namespace
} // namespace plim
