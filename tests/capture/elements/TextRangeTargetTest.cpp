/*
 * Checks small text and geometry helpers with plain values, without a simulated desktop. They
 * decide how a text is quoted, whether a rectangle is usable, whether an aim holds anything but
 * white space, and how long a line is without its closing breaks.
 */
#include "capture/elements/TextRangeTarget.h"
#include "capture/elements/TextRangeTargetAim.h"

#include <gtest/gtest.h>

#include <limits>

namespace plim::TextRangeTarget {
namespace {

// No expected value means that the text gives no excerpt at all, which is not the same as an empty
// pair of quotes.
struct ExcerptCase {
    const char* name;
    QString text;
    std::optional<QString> expected;
};

class Excerpts : public ::testing::TestWithParam<ExcerptCase> { };

TEST_P(Excerpts, QuoteTheWordsAndCutLongTextAtAWord)
{
    EXPECT_EQ(quotedExcerpt(GetParam().text), GetParam().expected);
}

// In these rows cut text keeps at most 36 characters before the ellipsis. The first 36 of the fox
// sentence end in "the l", so the cut goes back to the blank and keeps 34. Forty letters without a
// blank are cut at exactly 36.
INSTANTIATE_TEST_SUITE_P(TextRangeTarget, Excerpts,
    ::testing::Values(ExcerptCase { "whiteSpaceOnly", QStringLiteral(" \n\t "), std::nullopt },
        ExcerptCase { "wordsJoined", QStringLiteral("  two\n\nwords  "), QStringLiteral("“two words”") },
        ExcerptCase {
            "thirtySix", QString(36, u'a'), QStringLiteral("“") + QString(36, u'a') + QStringLiteral("”") },
        ExcerptCase { "fortyWithABlankAt37", QString(36, u'a') + QStringLiteral(" bcd"),
            QStringLiteral("“") + QString(36, u'a') + QStringLiteral("…”") },
        ExcerptCase { "fortyWithoutBlanks", QString(40, u'a'),
            QStringLiteral("“") + QString(36, u'a') + QStringLiteral("…”") },
        ExcerptCase { "cutBackToTheLastBlank", QStringLiteral("the quick brown fox jumps over the lazy dog"),
            QStringLiteral("“the quick brown fox jumps over the…”") },
        // 35 emoji of two UTF-16 units each are 35 characters: short enough to stay whole.
        ExcerptCase { "charactersNotUnits", QString::fromUtf16(u"\U0001F600").repeated(35),
            QStringLiteral("“") + QString::fromUtf16(u"\U0001F600").repeated(35) + QStringLiteral("”") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextRangeTarget, UsableRectanglesAreFiniteWithAHeight)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Width may be zero, height may not. A missing rectangle counts as unusable.
    EXPECT_TRUE(isUsableRect(Rect(0, 0, 0, 1)));
    EXPECT_FALSE(isUsableRect(Rect(0, 0, 5, 0)));
    EXPECT_FALSE(isUsableRect(Rect(0, 0, -1, 5)));
    EXPECT_FALSE(isUsableRect(Rect(inf, 0, 5, 5)));
    EXPECT_FALSE(isUsableRect(Rect(0, std::nan(""), 5, 5)));
    EXPECT_FALSE(isUsableRect(std::optional<Rect>()));
}

TEST(TextRangeTarget, AnAimIsBlankWhenOnlyWhiteSpaceIsLeft)
{
    EXPECT_TRUE((Aim { {}, QStringLiteral(" \n\t"), {}, Granularity::line, 1 }).isBlank());
    EXPECT_FALSE((Aim { {}, QStringLiteral(" x "), {}, Granularity::line, 1 }).isBlank());
}

TEST(TextRangeTarget, LengthWithoutBreaksKeepsALineOfBreaksWhole)
{
    // Closing breaks are left out, so "abc\r\n" gives 3 of its 5 units. A line made of breaks
    // alone would come to 0, so its full length of 2 is kept.
    EXPECT_EQ(lengthWithoutBreaks(QStringLiteral("abc\r\n")), 3);
    EXPECT_EQ(lengthWithoutBreaks(QStringLiteral("\r\n")), 2);
    EXPECT_EQ(lengthWithoutBreaks(QStringLiteral("abc")), 3);
}

} // namespace
} // namespace plim::TextRangeTarget
