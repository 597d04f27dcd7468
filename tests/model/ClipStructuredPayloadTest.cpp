/*
 * Pins the JSON text of a structured payload and the rules for reading it back. jsonString()
 * writes the keys in sorted order, escapes slashes and leaves out absent members; decode() gives
 * either a whole payload or none. Golden texts fix the written form and are decoded again, so the
 * two methods are held to each other. Context members that JSON cannot carry are dropped one by
 * one and reported through an optional list, while the rest of the payload is still written.
 */
#include "model/ClipStructuredPayload.h"

#include "SampleContext.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace plim {
namespace {

// The smallest payload that can be written, with every optional member absent. The expected texts
// spell out version 1, so raising currentVersion makes the tests built on this helper fail.
ClipStructuredPayload versionOnly()
{
    return ClipStructuredPayload { .version = ClipStructuredPayload::currentVersion };
}

TEST(ClipStructuredPayloadTest, GoldenForms)
{
    // The bounds mix whole and fractional numbers: 40 and -12 must be written without a decimal
    // point, while 300.5 keeps its fraction.
    ClipStructuredPayload withContext = versionOnly();
    withContext.context = SourceContext { .kind = SourceContext::Kind::element,
        .appName = QStringLiteral("Safari"),
        .url = QUrl(QStringLiteral("https://example.com/a")),
        .regionBounds = Rect(0, -12, 300.5, 40) };

    const ClipStructuredPayload files {
        .version = 1,
        .pasteboardTypes
        = QStringList { QStringLiteral("public.file-url"), QStringLiteral("public.utf8-plain-text") },
        .fileURLs = QStringList { QStringLiteral("file:///Users/me/a%20b.txt"),
            QStringLiteral("file:///Users/me/Folder/") },
        .fileNames = QStringList { QStringLiteral("a b.txt"), QStringLiteral("Folder") },
        .originalTypeIdentifier = QStringLiteral("public.png"),
        .html = QStringLiteral("<b>caf\u00E9</b>"),
    };

    // An empty list is not the same as no list. It is written as [] and must come back as an empty
    // list, not as an absent one.
    ClipStructuredPayload emptyTypes = versionOnly();
    emptyTypes.pasteboardTypes = QStringList {};

    const std::pair<ClipStructuredPayload, std::string> cases[] = {
        { versionOnly(), R"({"version":1})" },
        { emptyTypes, R"({"pasteboardTypes":[],"version":1})" },
        { withContext,
            R"({"context":{"appName":"Safari","kind":"element","regionBounds":{"height":40,"width":300.5,"x":0,"y":-12},)"
            R"("url":"https:\/\/example.com\/a"},"version":1})" },
        { files,
            R"({"fileNames":["a b.txt","Folder"],"fileURLs":["file:\/\/\/Users\/me\/a%20b.txt","file:\/\/\/Users\/me\/Folder\/"],)"
            R"("html":"<b>caf)"
            "\xC3\xA9"
            R"(<\/b>","originalTypeIdentifier":"public.png","pasteboardTypes":["public.file-url","public.utf8-plain-text"],)"
            R"("version":1})" },
    };
    for (const auto& [payload, expected] : cases) {
        const std::optional<QString> text = payload.jsonString();
        // Must hold before the text is dereferenced below.
        ASSERT_TRUE(text.has_value()) << expected;
        EXPECT_EQ(text->toStdString(), expected);
        EXPECT_EQ(ClipStructuredPayload::decode(text), payload) << expected;
    }
}

TEST(ClipStructuredPayloadTest, RoundTripWithEveryField)
{
    // The HTML holds a quote, a backslash, a line feed, a tab and a control character, all of
    // which JSON requires to be escaped inside a string.
    const ClipStructuredPayload payload {
        .version = 1,
        .pasteboardTypes = QStringList { QStringLiteral("public.html") },
        .fileURLs = QStringList { QStringLiteral("file:///tmp/x") },
        .fileNames = QStringList { QStringLiteral("x") },
        .originalTypeIdentifier = QStringLiteral("public.jpeg"),
        .html = QStringLiteral("<i>\"q\"\\</i>\n\t\u0001"),
        .context = testing::fullSourceContext(),
    };
    const std::optional<QString> text = payload.jsonString();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(ClipStructuredPayload::decode(text), payload);
    // With sorted keys, context comes first in the payload and abstract first in the context, so
    // the start of the text is known without spelling out the whole.
    EXPECT_TRUE(text->startsWith(QStringLiteral(R"({"context":{"abstract":"We study",)")));
}

TEST(ClipStructuredPayloadTest, DecodeGivesNoneForAnyViolation)
{
    // version is required and must be a whole number, so null, "1", 1.5 and true all fail. One
    // wrong element spoils its list, and a fault inside the context spoils the whole payload, as
    // with the unknown contentType or the region that has only x. The last two literals join into
    // one text, valid JSON followed by stray characters.
    const char* cases[] = {
        "",
        "not json",
        "[]",
        "1",
        "{}",
        R"({"fileNames":["a"]})",
        R"({"version":null})",
        R"({"version":"1"})",
        R"({"version":1.5})",
        R"({"version":true})",
        R"({"version":1,"fileNames":3})",
        R"({"version":1,"fileNames":["a",2]})",
        R"({"version":1,"pasteboardTypes":"public.html"})",
        R"({"version":1,"html":5})",
        R"({"version":1,"originalTypeIdentifier":{}})",
        R"({"version":1,"context":"element"})",
        R"({"version":1,"context":{}})",
        R"({"version":1,"context":{"kind":"element","contentType":"poem"}})",
        R"({"version":1,"context":{"kind":"region","regionBounds":{"x":1}}})",
        R"({"version":1})"
        "trailing",
    };
    for (const char* text : cases) {
        EXPECT_EQ(ClipStructuredPayload::decode(QString::fromUtf8(text)), std::nullopt) << text;
    }
    EXPECT_EQ(ClipStructuredPayload::decode(std::nullopt), std::nullopt);
}

TEST(ClipStructuredPayloadTest, DecodeIgnoresUnknownKeysAndNulls)
{
    // A version above the current one is still read; decode() does not reject it.
    const std::optional<ClipStructuredPayload> two
        = ClipStructuredPayload::decode(QStringLiteral(R"({"version":2})"));
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(*two, (ClipStructuredPayload { .version = 2 }));

    // A null optional member counts as absent, unlike a null version, which fails. Unknown keys
    // are skipped whatever they contain, and a negative version is kept as it is.
    const std::optional<ClipStructuredPayload> lenient = ClipStructuredPayload::decode(QStringLiteral(
        R"({"html":null,"extra":{"nested":[1,"two"]},"version":-7,"context":null,"fileURLs":null,)"
        R"("fileNames":["a\/b"]})"));
    ASSERT_TRUE(lenient.has_value());
    EXPECT_EQ(*lenient,
        (ClipStructuredPayload { .version = -7, .fileNames = QStringList { QStringLiteral("a/b") } }));
}

// A bad number in the region must not cost the clip its files, HTML and the rest of the context.
TEST(ClipStructuredPayloadTest, UnwritableContextMembersAreDroppedAlone)
{
    // JSON has no notation for these three values.
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() }) {
        ClipStructuredPayload payload = versionOnly();
        payload.html = QStringLiteral("<p>x</p>");
        // Only the width is bad, yet the expected text has no regionBounds at all: a rectangle is
        // written whole or not at all.
        payload.context = SourceContext { .kind = SourceContext::Kind::region,
            .appName = QStringLiteral("Preview"),
            .regionBounds = Rect(10, 20, bad, 40) };
        QStringList dropped;
        const std::optional<QString> text = payload.jsonString(&dropped);
        ASSERT_TRUE(text.has_value()) << bad;
        EXPECT_EQ(text->toStdString(),
            R"({"context":{"appName":"Preview","kind":"region"},"html":"<p>x<\/p>","version":1})");
        // One line for the one dropped member, starting with its path inside the payload. The
        // assert protects front() from an empty list.
        ASSERT_EQ(dropped.size(), 1);
        EXPECT_TRUE(dropped.front().startsWith(QStringLiteral("context.regionBounds:")));
        // Callers that do not collect the lines get the same text.
        EXPECT_EQ(payload.jsonString(), text);
    }

    ClipStructuredPayload emptyAddress = versionOnly();
    // An address that is present but empty cannot be written either. It is dropped and reported,
    // while the required kind stays.
    emptyAddress.context = SourceContext { .kind = SourceContext::Kind::element, .documentURL = QUrl() };
    QStringList dropped;
    EXPECT_EQ(
        emptyAddress.jsonString(&dropped), QStringLiteral(R"({"context":{"kind":"element"},"version":1})"));
    EXPECT_EQ(dropped.size(), 1);
}

TEST(ClipStructuredPayloadTest, EqualityAndHashCoverEveryField)
{
    // Every field has a value, so that each variant can remove or alter one.
    const ClipStructuredPayload base {
        .version = 1,
        .pasteboardTypes = QStringList {},
        .fileURLs = QStringList { QStringLiteral("file:///a") },
        .fileNames = QStringList { QStringLiteral("a") },
        .originalTypeIdentifier = QStringLiteral("public.png"),
        .html = QStringLiteral("<p/>"),
        .context = SourceContext { .kind = SourceContext::Kind::pdf },
    };
    // One copy per field, altered by index below. Variant 1 sets an absent list against the empty
    // one in the base, and variant 6 reaches into the nested context. A new field needs another
    // copy and a higher count at the end.
    std::vector<ClipStructuredPayload> variants(7, base);
    variants[0].version = 2;
    variants[1].pasteboardTypes.reset();
    variants[2].fileURLs = QStringList {};
    variants[3].fileNames->append(QStringLiteral("b"));
    variants[4].originalTypeIdentifier.reset();
    variants[5].html = QString();
    variants[6].context->pdfPage = 1;
    std::unordered_set<ClipStructuredPayload> all { base };
    for (const ClipStructuredPayload& variant : variants) {
        EXPECT_NE(variant, base);
        all.insert(variant);
    }
    // The base and seven variants, with no two equal: 1 + 7 = 8.
    EXPECT_EQ(all.size(), 8u);
}

} // namespace
} // namespace plim
