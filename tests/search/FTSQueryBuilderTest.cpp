/*
 * Pins down how user text becomes a full-text query: how it is split into tokens, where tokens and
 * their number are cut, and how they are quoted into a match expression. The splitting rules run
 * as a parameterised table, with longWord, words and firstWords building both long inputs and
 * their expected results. The remaining tests cover custom limits, the expression text and the two
 * predicates that recognise short queries. Those predicates are checked on characters as a reader
 * sees them, so combining accents do not add to the length.
 */
#include "search/FTSQueryBuilder.h"

#include "SearchTestSupport.h"

#include "model/TextHelpers.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

// One row of the table below. The name becomes part of the test's name, so it has to be unique and
// made of letters and digits.
struct TokenCase {
    const char* name;
    QString text;
    QStringList tokens;
};

class FTSQueryBuilderTokens : public ::testing::TestWithParam<TokenCase> { };

TEST_P(FTSQueryBuilderTokens, SplitsAtEverythingButWordCharacters)
{
    EXPECT_EQ(FTSQueryBuilder {}.tokens(GetParam().text), GetParam().tokens);
}

// The letters run from a to z and start over, so a shorter word is a prefix of a longer one. That
// lets longWord(64) serve as the expected cut of longWord(100).
QString longWord(int letters)
{
    QString word;
    for (int i = 0; i < letters; ++i) {
        word += QChar(u'a' + i % 26);
    }
    return word;
}

// words(3) gives "w1 w2 w3". Numbering from 1 makes each word distinct, so a dropped or reordered
// word shows up.
QString words(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i) {
        list << QStringLiteral("w%1").arg(i);
    }
    return list.join(u' ');
}

// Needs a count of at least 1: splitting the empty text of words(0) would give a list holding one
// empty string, not an empty list.
QStringList firstWords(int count)
{
    return words(count).split(u' ');
}

// The expected tokens show compatibility normalisation before the split: fullwidth letters become
// "ABC12", "Ⅻ" becomes "XII", and "½" becomes 1, a fraction slash and 2, which splits into two
// tokens. Letter case is kept, and repeated words are not merged.
INSTANTIATE_TEST_SUITE_P(Texts, FTSQueryBuilderTokens,
    ::testing::Values(TokenCase { "empty", u""_qs, {} }, TokenCase { "spaces", u"   \t\n"_qs, {} },
        TokenCase { "punctuation", u"!!!"_qs, {} }, TokenCase { "underscore", u"_"_qs, {} },
        TokenCase { "letterUnderscore", u"a_"_qs, { u"a"_qs } },
        TokenCase { "comma", u"Hello, world!"_qs, { u"Hello"_qs, u"world"_qs } },
        TokenCase { "caseKept", u"ABC abc ABC"_qs, { u"ABC"_qs, u"abc"_qs, u"ABC"_qs } },
        TokenCase { "ftsSyntax", u"NEAR(alpha beta) ^x title:y z* \"q\" -n +m"_qs,
            { u"NEAR"_qs, u"alpha"_qs, u"beta"_qs, u"x"_qs, u"title"_qs, u"y"_qs, u"z"_qs, u"q"_qs, u"n"_qs,
                u"m"_qs } },
        TokenCase { "operatorsAreWords", u"cats AND dogs OR NOT"_qs,
            { u"cats"_qs, u"AND"_qs, u"dogs"_qs, u"OR"_qs, u"NOT"_qs } },
        TokenCase { "fullwidthLatin", u"ＡＢＣ１２"_qs, { u"ABC12"_qs } },
        TokenCase { "combiningAccentsStayInTheWord", u"e\u0301\u0308t\u0301 x"_qs,
            { u"\u00e9\u0308t\u0301"_qs, u"x"_qs } },
        TokenCase { "numbers", u"3.14 ½ Ⅻ"_qs, { u"3"_qs, u"14"_qs, u"1"_qs, u"2"_qs, u"XII"_qs } },
        TokenCase { "privateUse", u"\ue000x"_qs, { u"\ue000x"_qs } },
        TokenCase { "emojiIsNoWord", u"a😀b"_qs, { u"a"_qs, u"b"_qs } },
        TokenCase { "cjk", u"中文 検索"_qs, { u"中文"_qs, u"検索"_qs } },
        TokenCase { "nulAndControls", QStringLiteral("alpha") + QChar(u'\0') + u"beta\u0007gamma"_qs,
            { u"alpha"_qs, u"beta"_qs, u"gamma"_qs } },
        TokenCase {
            "unpairedSurrogate", QStringLiteral("a") + QChar(0xD800) + u"b"_qs, { u"a"_qs, u"b"_qs } },
        TokenCase { "twentyWordsKeepSixteen", words(20), firstWords(16) },
        TokenCase { "longWordCutTo64", longWord(100), { longWord(64) } }),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(FTSQueryBuilder, CutsTokensInUserPerceivedCharacters)
{
    // Each "e" with two accents that do not compose is one character of three code units.
    QString accented;
    // Seventy characters are six more than the default limit of 64, so the token has to be cut.
    for (int i = 0; i < 70; ++i) {
        accented += u"e\u0323\u0304"_qs;
    }
    const QStringList tokens = FTSQueryBuilder {}.tokens(accented);
    // An assertion that ends the test, because front() on an empty list is undefined.
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(graphemeCount(tokens.front()), 64);
    // The last character kept still has its final accent, so the cut did not fall inside a
    // character.
    EXPECT_TRUE(tokens.front().endsWith(u"\u0304"_qs));
}

TEST(FTSQueryBuilder, LimitsComeFromTheBuilder)
{
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // macro argument separators. "abcdef" is cut to three letters and "ijk" is dropped as the
    // third token.
    EXPECT_EQ((FTSQueryBuilder { .maxTokens = 2, .maxTokenLength = 3 }.tokens(u"abcdef gh ijk"_qs)),
        (QStringList { u"abc"_qs, u"gh"_qs }));
    EXPECT_EQ((FTSQueryBuilder { .maxTokens = 0 }.tokens(u"abc"_qs)), QStringList {});
    // Each token carries one star, so 20 words leave 16 stars once the token limit has applied.
    EXPECT_EQ(FTSQueryBuilder {}.matchExpression(words(20))->count(u'*'), 16);
}

TEST(FTSQueryBuilder, MatchExpressionQuotesEveryTokenAsAPrefixPhrase)
{
    const FTSQueryBuilder all {};
    // With this off, the earlier tokens must match as whole words and just the last one, which may
    // still be being typed, matches as a prefix.
    const FTSQueryBuilder lastOnly { .prefixAllTokens = false };
    EXPECT_EQ(all.matchExpression(u"Hello, world!"_qs), u"\"Hello\"* \"world\"*"_qs);
    EXPECT_EQ(lastOnly.matchExpression(u"Hello, world!"_qs), u"\"Hello\" \"world\"*"_qs);
    // Quotes, brackets and the colon in the input act as separators and never reach the
    // expression, while NEAR and OR end up quoted and so are searched for as ordinary words.
    EXPECT_EQ(all.matchExpression(u"say \"NEAR(x)\" OR y:z"_qs),
        u"\"say\"* \"NEAR\"* \"x\"* \"OR\"* \"y\"* \"z\"*"_qs);
    // Text without a word gives no expression at all, which a caller can tell apart from an empty
    // string.
    EXPECT_EQ(all.matchExpression(u"  !!! "_qs), std::nullopt);
    EXPECT_EQ(all.matchExpression(u""_qs), std::nullopt);
}

TEST(FTSQueryBuilder, SingleShortTokenIsOneTokenOfOneCharacter)
{
    const FTSQueryBuilder builder {};
    // The count is taken after splitting, so "a_" and " 7 " qualify: underscore and spaces leave
    // no token behind. "a b" fails for having two tokens, "ab" for having two characters.
    const struct {
        QString text;
        bool expected;
    } cases[] = {
        { u"a"_qs, true },
        { u"a_"_qs, true },
        { u" 7 "_qs, true },
        { u"中"_qs, true },
        { u"e\u0301\u0323"_qs, true },
        { u"ab"_qs, false },
        { u"a b"_qs, false },
        { u""_qs, false },
        { u"_"_qs, false },
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(builder.isSingleShortToken(text), expected) << text.toStdString();
    }
}

TEST(FTSQueryBuilder, ShortPrefixQueryHasOnlyWordsOfUpToFourCharacters)
{
    const FTSQueryBuilder builder {};
    // A single word over four characters spoils the query wherever it stands, as "ht https" and
    // "https ht" show. Text without any token is not a short query either.
    const struct {
        QString text;
        bool expected;
    } cases[] = {
        { u"ht"_qs, true },
        { u"a"_qs, true },
        { u"co re"_qs, true },
        { u" 中文 "_qs, true },
        { u"htt"_qs, true },
        { u"http co"_qs, true },
        { u"e\u0301\u0323xyz"_qs, true }, // four characters, six code units
        { u"e\u0301\u0323xyzw"_qs, false },
        { u"https"_qs, false },
        { u"ht https"_qs, false },
        { u"https ht"_qs, false },
        { u""_qs, false },
        { u"!!"_qs, false },
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(builder.isShortPrefixQuery(text), expected) << text.toStdString();
    }
}

} // namespace
} // namespace plim
