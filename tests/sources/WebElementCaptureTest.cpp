/*
 * Checks how a captured web element turns into a source context, how it compares and hashes, and
 * how it passes through JSON, then how the adapter for an unavailable browser answers. Most tests
 * start from fullCapture and change or clear single fields, so a failure points to the field at
 * fault.
 */
#include "sources/WebElementCapture.h"
#include "sources/UnavailableBrowserSourceAdapter.h"

#include "model/JsonReader.h"

#include <gtest/gtest.h>

using namespace plim;
using namespace Qt::StringLiterals;

namespace {

// The spaces around the visible text would show up any trimming, and the onclick handler shows
// whether the HTML was sanitized.
WebElementCapture fullCapture()
{
    return WebElementCapture {
        .url = QUrl(u"https://example.org/a?b=1"_s),
        .title = u"Page"_s,
        .elementID = u"main"_s,
        .cssSelector = u"div > p"_s,
        .visibleText = u"  Hi  "_s,
        .boundedOuterHTML = u"<p onclick=\"go()\">Hi</p>"_s,
        .elementBounds = Rect(1, 2, 3, 4),
    };
}

TEST(WebElementCaptureTest, SourceContextCarriesEachFieldAndSanitizesTheHTML)
{
    const SourceContext context = fullCapture().sourceContext(u"Browser"_s, std::nullopt);
    // The id "main" appears nowhere, since the CSS selector takes its place.
    const SourceContext expected {
        .kind = SourceContext::Kind::webElement,
        .appName = u"Browser"_s,
        .documentTitle = u"Page"_s,
        .url = QUrl(u"https://example.org/a?b=1"_s),
        .elementSelector = u"div > p"_s,
        .visibleText = u"  Hi  "_s,
        .htmlSnippet = u"<p>Hi</p>"_s,
        .regionBounds = Rect(1, 2, 3, 4),
    };
    EXPECT_EQ(context, expected);
}

TEST(WebElementCaptureTest, SnippetIsCappedAndAbsentWithoutHTML)
{
    WebElementCapture capture = fullCapture();
    // The cut leaves 8192 letters and the ellipsis comes on top, so the snippet is 8193 characters
    // long.
    capture.boundedOuterHTML = QString(9000, u'a');
    EXPECT_EQ(
        capture.sourceContext(std::nullopt, std::nullopt).htmlSnippet, QString(8192, u'a') + QChar(0x2026));
    capture.boundedOuterHTML.reset();
    EXPECT_EQ(capture.sourceContext(std::nullopt, std::nullopt).htmlSnippet, std::nullopt);
}

TEST(WebElementCaptureTest, SelectorPrefersTheCssSelectorEvenWhenEmpty)
{
    struct Row {
        std::optional<QString> cssSelector;
        std::optional<QString> elementID;
        std::optional<QString> expected;
    };
    // The id is used, with a # before it, only when there is no selector at all. An empty selector
    // still counts as present, so the third row expects an empty string and not #main.
    const Row rows[] = {
        { std::nullopt, u"main"_s, u"#main"_s },
        { std::nullopt, std::nullopt, std::nullopt },
        { QString(u""_s), u"main"_s, QString(u""_s) },
        { u".a"_s, std::nullopt, u".a"_s },
    };
    for (const Row& row : rows) {
        WebElementCapture capture { .url = QUrl(u"https://e.org"_s) };
        capture.cssSelector = row.cssSelector;
        capture.elementID = row.elementID;
        EXPECT_EQ(capture.sourceContext(std::nullopt, std::nullopt).elementSelector, row.expected)
            << row.cssSelector.value_or(u"<none>"_s).toStdString();
    }
}

TEST(WebElementCaptureTest, EqualityAndHashCoverEveryFieldAndAbsence)
{
    const WebElementCapture base = fullCapture();
    EXPECT_EQ(base, fullCapture());
    EXPECT_EQ(qHash(base), qHash(fullCapture()));

    // One copy for each field, differing from the base in that field alone. A new field needs a
    // further copy here.
    std::vector<WebElementCapture> variants(7, base);
    variants[0].url = QUrl(u"https://example.org/other"_s);
    variants[1].title = QString(u""_s);
    variants[2].elementID.reset();
    variants[3].cssSelector = u"p"_s;
    variants[4].visibleText.reset();
    variants[5].boundedOuterHTML = u"<p>"_s;
    variants[6].elementBounds = Rect(1, 2, 3, 5);
    for (const WebElementCapture& variant : variants) {
        EXPECT_NE(variant, base);
    }
    WebElementCapture absentTitle = base;
    absentTitle.title.reset();
    EXPECT_NE(absentTitle, variants[1]) << "an absent title differs from an empty one";
    // Unequal values may share a hash in general; this check asks that absence itself feeds the
    // hash.
    EXPECT_NE(qHash(absentTitle), qHash(variants[1]));
}

TEST(WebElementCaptureTest, JsonRoundTripsAndWritesOnlyPresentFields)
{
    const WebElementCapture full = fullCapture();
    const nlohmann::ordered_json json = full.toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    // An ordered_json keeps the order of insertion, so this pins the order of the keys as well as
    // their names.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "url", "title", "elementID", "cssSelector", "visibleText",
            "boundedOuterHTML", "elementBounds" }));
    // The plain json type sorts its keys, so reading back must not rely on the written order.
    EXPECT_EQ(WebElementCapture::fromJson(nlohmann::json::parse(json.dump())), full);

    const WebElementCapture minimal { .url = QUrl(u"https://e.org/x%20y"_s) };
    const nlohmann::ordered_json minimalJson = minimal.toJson();
    // The %20 must stay escaped, both in the text and after reading it back.
    EXPECT_EQ(minimalJson.dump(), R"x({"url":"https://e.org/x%20y"})x");
    EXPECT_EQ(WebElementCapture::fromJson(nlohmann::json::parse(minimalJson.dump())), minimal);
}

TEST(WebElementCaptureTest, JsonWithoutAUsableUrlFails)
{
    // The url is in turn missing, empty, malformed by an unclosed bracket, and a number. The last
    // row has a good url and fails on its incomplete bounds.
    const char* texts[] = {
        R"x({"title":"t"})x",
        R"x({"url":""})x",
        R"x({"url":"http://[::1"})x",
        R"x({"url":7})x",
        R"x({"url":"https://e.org","elementBounds":{"x":1}})x",
    };
    for (const char* text : texts) {
        EXPECT_THROW(WebElementCapture::fromJson(nlohmann::json::parse(text)), JsonReadError) << text;
    }
}

TEST(UnavailableBrowserSourceAdapterTest, IsNotAvailableAndCapturesNothingAtOnce)
{
    const UnavailableBrowserSourceAdapter adapter;
    const BrowserSourceAdapter& source = adapter;
    // Starts without a value, so a callback that did not run would fail the check just as true
    // would.
    std::optional<bool> available;
    source.isAvailable([&](bool value) { available = value; });
    EXPECT_EQ(available, false);

    int calls = 0;
    // Starts filled, so finding it empty afterwards proves that the callback replaced it. The
    // count shows that it ran once, before capture returned.
    std::optional<WebElementCapture> captured = fullCapture();
    source.capture([&](std::optional<WebElementCapture> capture) {
        ++calls;
        captured = std::move(capture);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(captured, std::nullopt);
}

} // namespace
