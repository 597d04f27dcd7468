/*
 * Feeds HTML fragments to HTMLSanitizer::sanitize, which takes a fragment and a byte cap, and
 * compares each result with an exact expected string. One table-driven suite covers the removal of
 * scripts, styles, event handlers, value attributes and javascript: schemes, and passes each
 * result through independent pattern checks and a second sanitizing. Separate tests cover deeply
 * nested and very long fragments. A last table covers the cap, which counts UTF-8 bytes after
 * removal and adds an ellipsis when text was cut.
 */
#include "sources/HTMLSanitizer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace plim;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    const char* name;
    const char* html;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// What must never survive, however the input was arranged.
void expectNoActiveContent(const QString& text)
{
    // Only opening tags match, because the name must follow the angle bracket directly. A leftover
    // closing tag, as in the expected "alert(1)</script>", therefore passes.
    static const QRegularExpression tag(QStringLiteral(R"x((?i)<(script|style)\b)x"));
    // The pattern knows nothing of tags: a separator, "on", letters and an equals sign are enough.
    // Plain text such as " one=1" matches too, which agrees with the textOutsideTags case
    // expecting "say now".
    static const QRegularExpression handler(QStringLiteral(R"x((?i)[\s/"']on[a-z]+\s*=)x"));
    static const QRegularExpression scheme(QStringLiteral(R"x((?i)javascript:)x"));
    EXPECT_FALSE(tag.match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(handler.match(text).hasMatch()) << text.toStdString();
    EXPECT_FALSE(scheme.match(text).hasMatch()) << text.toStdString();
}

// Generic because Case and CutCase share it. GoogleTest builds test names from the result, so each
// name must be unique within its suite and hold no spaces or punctuation.
auto caseName = [](const auto& info) { return std::string(info.param.name); };

class HTMLSanitizerRemoval : public testing::TestWithParam<Case> { };

TEST_P(HTMLSanitizerRemoval, RemovesActiveContentAndKeepsTheRest)
{
    const Case& c = GetParam();
    // The cap is far above the length of every table entry, so a difference comes from removal and
    // not from cutting.
    const QString result = HTMLSanitizer::sanitize(QString::fromUtf8(c.html), 8192);
    EXPECT_EQ(result.toStdString(), c.expected);
    expectNoActiveContent(result);
    // A fixed point: sanitizing again changes nothing.
    EXPECT_EQ(HTMLSanitizer::sanitize(result, 8192), result);
}

// An unclosed script loses only its tag and keeps its text, while a closed one goes with its
// content. With two scripts, matching up to the last closing tag would swallow "mid" as well.
INSTANTIATE_TEST_SUITE_P(Basics, HTMLSanitizerRemoval,
    testing::Values(Case { "eventAttribute", R"x(<p onclick="go()">Hi</p>)x", "<p>Hi</p>" },
        Case { "capitalScriptOverLines", "<SCRIPT type=\"a\">\nalert(1)\n</SCRIPT >after", "after" },
        Case { "selfClosingScript", "<script src=x.js />", "" },
        Case { "valueAttribute", "<input value='abc' name=q>", "<input name=q>" },
        Case {
            "javascriptHref", R"x(<a href="javascript:alert(1)">x</a>)x", R"x(<a href="alert(1)">x</a>)x" },
        Case { "twoScriptsShortestSpan", "<script>a()</script>mid<script>b()</script>", "mid" },
        Case { "styleElement", "<style>p{}</style><p>x</p>", "<p>x</p>" },
        Case { "unclosedScript", "<script>alert(1)", "alert(1)" },
        Case { "otherMarkupStays", R"x(<!-- c --><iframe src="a"></iframe><img src="b">)x",
            R"x(<!-- c --><iframe src="a"></iframe><img src="b">)x" },
        Case { "textOutsideTags", "say one=1 now", "say now" }),
    caseName);

// Arrangements known to slip past a filter that runs each expression once or only looks for
// handlers after whitespace.
INSTANTIATE_TEST_SUITE_P(KnownBypasses, HTMLSanitizerRemoval,
    testing::Values(Case { "schemeRemovalJoinsScriptTag", "<scrjavascript:ipt>alert(1)</script>", "" },
        Case { "nestedScheme", R"x(<a href="javajavascript:script:alert(1)">)x", R"x(<a href="alert(1)">)x" },
        Case { "schemeRemovalJoinsHandler", "<img src=x onjavascript:error=alert(1)>", "<img src=x>" },
        Case { "scriptInsideScriptTag", "<scr<script>x</script>ipt>alert(1)</script>", "alert(1)</script>" },
        Case { "scriptRemovalJoinsHandler", "<img src=x o<script></script>nerror=alert(1)>", "<img src=x>" },
        Case { "slashBeforeHandler", "<svg/onload=alert(1)>", "<svg>" },
        Case { "slashesEverywhere", "<img/src=x/onerror=alert(1)>", "<img/src=x>" },
        Case { "newlineBeforeHandler", "<body\nonload=alert(1)>", "<body>" },
        Case { "tabBeforeHandler", "<img src=x\tonerror=alert(1)>", "<img src=x>" },
        Case { "spacedCapitalHandler", "<img src=x ONERROR = 'alert(1)'>", "<img src=x>" },
        Case { "handlerSpacedByControls", "<img src=x onerror\t=\n\"alert(1)\">", "<img src=x>" },
        Case { "twoHandlers", R"x(<div onclick="a" onmouseover='b'>t</div>)x", "<div>t</div>" },
        Case { "handlerWithComment", "<img src=x onerror=alert(1)//>", "<img src=x>" },
        Case { "mixedCaseScheme", R"x(<a href="JaVaScRiPt:alert(1)">)x", R"x(<a href="alert(1)">)x" },
        // Browsers start a new attribute right after a closing quote, with no space between.
        Case { "handlerRightAfterQuotedValue", R"x(<a href="x"onclick="alert(1)">y</a>)x", R"x(<a href="x">y</a>)x" },
        Case { "handlerRightAfterSingleQuotes", "<a href='x'onmouseover=alert(1)>", "<a href='x'>" },
        Case { "handlersChainedByQuotes", R"x(<a title="t"onclick="a"onfocus='b'ONBLUR="c">)x", R"x(<a title="t">)x" },
        Case { "valueRightAfterQuotedValue", R"x(<input type="password"value="hunter2">)x",
            R"x(<input type="password">)x" },
        Case { "slashBeforeValue", "<input/value=secret>", "<input>" },
        Case { "unclosedQuoteValueRunsToSpace", "<img onerror=\"alert(1) src=x>", "<img src=x>" }),
    caseName);

// A fragment that keeps rebuilding active content round after round is nested on purpose: it is
// dropped whole. A few layers still come out as the removals leave them.
TEST(HTMLSanitizerNesting, DeepNestingIsDroppedShallowNestingSanitized)
{
    // Each removal joins the halves around it into a new tag. Depth 1 gives
    // "<scr<script></script>ipt>tail": taking out the inner pair leaves "<script>tail", and taking
    // out that tag leaves "tail".
    const auto nestedTags = [](int depth) {
        return u"<scr"_s.repeated(depth) + u"<script></script>"_s + u"ipt>"_s.repeated(depth) + u"tail"_s;
    };
    // The same idea for the scheme: depth 1 holds "javajavascript:script:", and removing the inner
    // "javascript:" leaves another one behind.
    const auto nestedSchemes = [](int depth) {
        return u"<a href=\""_s + u"java"_s.repeated(depth) + u"javascript:"_s + u"script:"_s.repeated(depth)
            + u"alert(1)\">"_s;
    };
    EXPECT_EQ(HTMLSanitizer::sanitize(nestedTags(3), 8192), u"tail"_s);
    EXPECT_EQ(HTMLSanitizer::sanitize(nestedSchemes(3), 8192), u"<a href=\"alert(1)\">"_s);
    // nestedTags(40) is only 341 characters, so the empty result there comes from nesting and not
    // from the cap. At depth 5000 the input is over the cap, yet not even an ellipsis may come
    // out.
    for (const QString& deep : { nestedTags(40), nestedSchemes(40), nestedTags(5000), nestedSchemes(5000) }) {
        EXPECT_EQ(HTMLSanitizer::sanitize(deep, 8192), QString()) << deep.left(60).toStdString();
    }
}

// Every removal reads the whole fragment however long, and an ordinary long fragment is never
// mistaken for a nested one.
TEST(HTMLSanitizerNesting, LongFragmentsAreReadToTheEnd)
{
    const QString handler = u"<img src=x onerror=alert(1)>"_s;
    // Each input puts a long run before a handler at its end: spaces, slashes, unclosed script
    // tags, unclosed quotes or a huge script body. A scan that gave up inside the run would leave
    // onerror in the result.
    for (const QString& html : { QString(200'000, u' ') + u"x"_s + handler,
             u"<a"_s + QString(200'000, u'/') + u"x onerror=alert(1)>"_s,
             u"<script>"_s.repeated(20'000) + handler, u" onx=\""_s.repeated(20'000) + handler,
             u"<script>"_s + QString(1'000'000, u'a') + u"</script >"_s + handler }) {
        // The cap exceeds every input here, so cutting cannot be what removes the handler at the
        // end.
        const QString result = HTMLSanitizer::sanitize(html, 1'000'000'000);
        expectNoActiveContent(result);
        // Stricter than the handler pattern, which needs a separator and an equals sign: the bare
        // word may not remain either.
        EXPECT_FALSE(result.contains(u"onerror"_s)) << result.right(60).toStdString();
    }

    // The rows hold 10,000 removals side by side, so the nesting limit must not be a plain count
    // of removals. The input is about 340,000 bytes, well under the cap, so every row must come
    // back.
    const QString row = u"<p class=\"r\" onclick=\"go()\">Row <b>text</b><script>t()</script></p>\n"_s;
    EXPECT_EQ(HTMLSanitizer::sanitize(row.repeated(5'000), 1'000'000),
        u"<p class=\"r\">Row <b>text</b></p>\n"_s.repeated(5'000));
}

struct CutCase {
    const char* name;
    QString html;
    // Counted in UTF-8 bytes, although html is held as UTF-16.
    std::int64_t maxBytes;
    QString expected;
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class HTMLSanitizerCut : public testing::TestWithParam<CutCase> { };

TEST_P(HTMLSanitizerCut, CutsOnACharacterBoundary)
{
    const CutCase& c = GetParam();
    const QString result = HTMLSanitizer::sanitize(c.html, c.maxBytes);
    EXPECT_EQ(result, c.expected);
    // The ellipsis takes three bytes in UTF-8 and is added on top of the cap, so a cap of 8192
    // allows up to 8195 bytes.
    EXPECT_LE(result.toUtf8().size(), std::max<std::int64_t>(c.maxBytes, 0) + 3);
}

const QString ellipsis = QString(QChar(0x2026));

// A character that does not fit is dropped whole: 8191 letters plus a two-byte "é" make 8193
// bytes, so the letters stay and the "é" goes. The emoji takes four bytes, so "a😀" fits a cap of 5
// but not 4. Empty input gains no ellipsis even at cap zero, since nothing was cut.
INSTANTIATE_TEST_SUITE_P(Sizes, HTMLSanitizerCut,
    testing::Values(CutCase { "exactlyAtCapAfterRemoval", u"<script>x</script>"_s + QString(8192, u'a'), 8192,
                        QString(8192, u'a') },
        CutCase { "oneByteOver", QString(8193, u'a'), 8192, QString(8192, u'a') + ellipsis },
        CutCase {
            "twoByteCharacterAcrossCap", QString(8191, u'a') + u"é"_s, 8192, QString(8191, u'a') + ellipsis },
        CutCase { "threeByteCharacterAcrossCap", QString(8190, u'a') + u"€b"_s, 8192,
            QString(8190, u'a') + ellipsis },
        CutCase { "fourByteCharacterCut", u"a😀"_s, 4, u"a"_s + ellipsis },
        CutCase { "fourByteCharacterFits", u"a😀"_s, 5, u"a😀"_s }, CutCase { "zeroCap", u"x"_s, 0, ellipsis },
        CutCase { "negativeCapCountsAsZero", u"x"_s, -1, ellipsis },
        CutCase { "emptyInput", QString(), 0, QString() },
        CutCase { "countedAfterRemoval", u"ab<script>long content</script>"_s, 2, u"ab"_s }),
    caseName);

} // namespace
