/*
 * Checks how TextStats counts characters and words, through a table in which each row gives a text
 * and the two numbers expected for it. The table compares the fields one by one, so a second test
 * covers equality of whole objects.
 */
#include "model/TextStats.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

struct StatsCase {
    const char* name;
    QString text;
    TextStats stats;
};

TEST(TextStatsTest, CountsCharactersAndWords)
{
    // A character is what a reader sees as one, not a code unit. "\t hello  world \r\n" gives 2 +
    // 5 + 2 + 5 + 1, then 1 for the CR LF pair, 16 in all.
    const std::vector<StatsCase> cases = {
        { "empty", u""_s, { 0, 0 } },
        { "three spaces", u"   "_s, { 3, 0 } },
        { "two words across a line break", u"one\ntwo"_s, { 7, 2 } },
        { "separators at both ends", u"\t hello  world \r\n"_s, { 16, 2 } },
        { "carriage return and line feed count once", u"a\r\nb"_s, { 3, 2 } },
        { "no-break spaces separate", u"a\u00A0b\u202Fc"_s, { 5, 3 } },
        { "ideographic space and line separator", u"x\u3000y\u2028z\u0085w"_s, { 7, 4 } },
        { "emoji with skin tone is one character", u"\U0001F44B\U0001F3FD"_s, { 1, 1 } },
        { "family emoji and flag", u"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA"_s,
            { 3, 2 } },
        { "combining accent", u"cafe\u0301 au lait"_s, { 12, 3 } },
        { "zero-width space joins", u"a\u200Bb"_s, { 3, 1 } },
        { "punctuation is part of a word", u"well-known, isn't it?"_s, { 21, 3 } },
    };
    for (const StatsCase& row : cases) {
        SCOPED_TRACE(row.name);
        const TextStats stats(row.text);
        EXPECT_EQ(stats.characters, row.stats.characters);
        EXPECT_EQ(stats.words, row.stats.words);
    }
}

TEST(TextStatsTest, EqualityComparesBothFields)
{
    EXPECT_EQ(TextStats(3, 1), TextStats(u"abc"));
    EXPECT_NE(TextStats(3, 0), TextStats(3, 1));
    EXPECT_NE(TextStats(2, 1), TextStats(3, 1));
}

} // namespace
} // namespace plim
