/*
 * Checks the shared text helpers for white space and for counting or cutting by user-perceived
 * characters. The collapsing, trimming and scalar tests agree on which characters are white space,
 * notably that no-break spaces are and zero-width spaces are not. The grapheme tests use sequences
 * whose code point and UTF-16 lengths differ from what a reader would count.
 */
#include "model/TextHelpers.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// The expected text has its outer white space removed and inner runs reduced to one plain space.
struct CollapseCase {
    const char* name;
    QString text;
    QString collapsed;
};

TEST(TextHelpersTest, CollapsingWhitespace)
{
    // Any kind of white space turns into U+0020, so the original character is not kept even where
    // it stood alone.
    const std::vector<CollapseCase> cases = {
        { "runs of spaces, tabs and blank lines", u"  one   two\t\t\n\n\nthree  "_s, u"one two three"_s },
        { "separators only", u"  \n \r\n\t "_s, u""_s },
        { "empty", u""_s, u""_s },
        { "no-break space becomes a plain space", u"a\u00A0b"_s, u"a b"_s },
        { "narrow no-break and ideographic spaces", u"a\u202Fb\u3000c"_s, u"a b c"_s },
        { "line and paragraph separators, next line", u"a\u2028b\u2029c\u0085d"_s, u"a b c d"_s },
        { "carriage return and line feed", u"a\r\nb\rc"_s, u"a b c"_s },
        { "zero-width space is not white space", u"a\u200Bb"_s, u"a\u200Bb"_s },
        // A combining mark after a space belongs to the space's character and goes with it.
        { "mark on a space", u"a \u0301b"_s, u"a b"_s },
        { "marks on letters stay", u" e\u0301  \U0001F468\u200D\U0001F469\u200D\U0001F467 "_s,
            u"e\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467"_s },
    };
    for (const CollapseCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(collapsingWhitespace(row.text), row.collapsed);
    }
}

TEST(TextHelpersTest, TrimmedOrNil)
{
    EXPECT_EQ(trimmedOrNil(u""), std::nullopt);
    // White space alone gives no value instead of an empty string, so callers can test for
    // presence.
    EXPECT_EQ(trimmedOrNil(u" \t\r\n\u00A0\u2029 "), std::nullopt);
    EXPECT_EQ(trimmedOrNil(u" two words "), u"two words"_s);
    // Only the ends change.
    EXPECT_EQ(trimmedOrNil(u"\n a \t\n b \u3000"), u"a \t\n b"_s);
    EXPECT_EQ(trimmedOrNil(u"x"), u"x"_s);
    EXPECT_EQ(trimmedOrNil(u"\u200Bx\u200B"), u"\u200Bx\u200B"_s);
}

struct GraphemeCase {
    const char* name;
    QString text;
    // Counts grapheme clusters, neither code points nor UTF-16 units.
    qsizetype count;
};

TEST(TextHelpersTest, GraphemeCountsUserPerceivedCharacters)
{
    // CR LF counts as one, so "a\r\nb" gives 3. Regional indicators pair up, so four of them make
    // 2 flags.
    const std::vector<GraphemeCase> cases = {
        { "empty", u""_s, 0 },
        { "ascii", u"abc"_s, 3 },
        { "combining accent", u"e\u0301te\u0301"_s, 3 },
        { "carriage return and line feed", u"a\r\nb"_s, 3 },
        { "outside the basic plane", u"\U0001F600\U0001D11E"_s, 2 },
        { "family joined by zero-width joiners", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, 1 },
        { "two flags", u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"_s, 2 },
        { "skin tone modifier", u"\U0001F44D\U0001F3FD!"_s, 2 },
        { "hangul jamo syllable", u"\u1100\u1161\u11A8"_s, 1 },
    };
    for (const GraphemeCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(graphemeCount(row.text), row.count);
    }
}

TEST(TextHelpersTest, GraphemePrefixNeverSplitsACharacter)
{
    // Five characters: an accented letter of 2 units, a flag of 4, "x", CR LF of 2, and "y".
    const QString text = u"e\u0301\U0001F1EB\U0001F1F7x\r\ny"_s;
    EXPECT_EQ(graphemePrefix(text, 0), u""_s);
    // Negative counts behave like zero, and counts beyond the end return the whole text.
    EXPECT_EQ(graphemePrefix(text, -3), u""_s);
    EXPECT_EQ(graphemePrefix(text, 1), u"e\u0301"_s);
    EXPECT_EQ(graphemePrefix(text, 2), u"e\u0301\U0001F1EB\U0001F1F7"_s);
    EXPECT_EQ(graphemePrefix(text, 4), u"e\u0301\U0001F1EB\U0001F1F7x\r\n"_s);
    EXPECT_EQ(graphemePrefix(text, 5), text);
    EXPECT_EQ(graphemePrefix(text, 50), text);
    // The length is in UTF-16 units: 2 for the letter plus 4 for the flag.
    EXPECT_EQ(graphemePrefixLength(text, 2), 6);
    EXPECT_EQ(graphemePrefix(u"", 3), u""_s);
}

TEST(TextHelpersTest, WhiteSpaceSet)
{
    // Includes line breaks, both no-break spaces and the wide ideographic space, beyond the ASCII
    // set.
    for (const char32_t scalar : { 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
             0x2028, 0x2029, 0x202F, 0x205F, 0x3000 }) {
        EXPECT_TRUE(isWhiteSpace(scalar)) << std::hex << unsigned(scalar);
    }
    // Several of these are invisible, such as U+200B, U+2060 and U+FEFF, yet they must not be
    // trimmed or collapsed.
    for (const char32_t scalar : { 0x08, 0x1F, 0x41, 0x180E, 0x200B, 0x200D, 0x2060, 0xFEFF, 0x1F600 }) {
        EXPECT_FALSE(isWhiteSpace(scalar)) << std::hex << unsigned(scalar);
    }
}

} // namespace
} // namespace plim
