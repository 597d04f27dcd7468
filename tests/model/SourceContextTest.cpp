/*
 * Checks the record of where a clip came from: its JSON form, its equality and hashing, and the
 * enumerations it uses. Two helpers wrap writing and reading so that tests compare plain text with
 * whole records. Reading either gives a complete record or throws, and writing refuses values that
 * could not be read back, with writableForJson as the way to drop those first. The full sample
 * context serves as the base where a test must touch all fields. The last test covers the separate
 * list of display fields and their labels.
 */
#include "model/SourceContext.h"

#include "model/ClipStructuredPayload.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "model/SourceField.h"

#include "SampleContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

namespace plim {
namespace {

// The context is only ever written inside the clip payload, in the payload's format.
std::string written(const SourceContext& context)
{
    // This format sorts members by name and escapes slashes, and the expected texts below depend
    // on both.
    return JsonWriter::write(context.toJson(), ClipStructuredPayload::jsonFormat);
}

// Malformed JSON and a well-formed but unsuitable record both surface from this one call.
SourceContext read(std::string_view text)
{
    return SourceContext::fromJson(JsonReader::parse(text));
}

// Each row is checked in both directions, so the text is what gets written and also enough to
// rebuild an equal record.
TEST(SourceContextTest, GoldenForms)
{
    // The name only labels failures; context and expected must describe the same record.
    struct Case {
        const char* name;
        SourceContext context;
        std::string expected;
    };
    // Absent fields leave no member behind, while a present but empty text is written as "". The
    // longest row uses a raw string delimiter because the selector contains a parenthesis followed
    // by a quote, which would end a plain raw string. Its dash is spliced in as an ordinary
    // literal since raw strings do not process \x escapes.
    const Case cases[] = {
        { "selection example",
            SourceContext { .kind = SourceContext::Kind::element,
                .appName = QStringLiteral("Safari"),
                .selection
                = QStringLiteral("Revenue grew 18% quarter over quarter, led by the new self-serve plan.") },
            R"({"appName":"Safari","kind":"element","selection":"Revenue grew 18% quarter over quarter, led by the new self-serve plan."})" },
        { "kind only", SourceContext { .kind = SourceContext::Kind::region }, R"({"kind":"region"})" },
        { "whole page number", SourceContext { .kind = SourceContext::Kind::pdf, .pdfPage = 3 },
            R"({"kind":"pdf","pdfPage":3})" },
        { "empty text is kept",
            SourceContext { .kind = SourceContext::Kind::element, .windowTitle = QString() },
            R"({"kind":"element","windowTitle":""})" },
        { "region bounds",
            SourceContext { .kind = SourceContext::Kind::region, .regionBounds = Rect(0, -12, 300.5, 40) },
            R"({"kind":"region","regionBounds":{"height":40,"width":300.5,"x":0,"y":-12}})" },
        { "dash as UTF-8",
            SourceContext {
                .kind = SourceContext::Kind::selection, .documentTitle = QStringLiteral("Plan \u2014 2024") },
            "{\"documentTitle\":\"Plan \xE2\x80\x94 2024\",\"kind\":\"selection\"}" },
        { "every field, sorted", testing::fullSourceContext(),
            R"json({"abstract":"We study","appName":"Safari","bundleIdentifier":"org.example.Browser",)json"
            R"json("contentFormat":"PDF","contentType":"link","documentTitle":"Report",)json"
            R"json("documentURL":"https:\/\/example.com\/report.pdf","elementSelector":"main > p:nth-child(2)",)json"
            R"json("fileName":"report.pdf","fileURL":"file:\/\/\/tmp\/report%20final.pdf",)json"
            R"json("htmlSnippet":"<p>Revenue<\/p>","imageAlt":"Chart","imageURL":"https:\/\/example.com\/i.png",)json"
            R"json("kind":"webElement","linkURL":"https:\/\/example.com\/next","mediaTime":"1:02",)json"
            R"json("mediaTitle":"Talk","pdfPage":3,"pdfPageCount":12,"pdfSection":"Results",)json"
            R"json("regionBounds":{"height":40,"width":300.5,"x":0,"y":-12},"screenshotPath":"\/tmp\/shot.png",)json"
            R"json("sectionOrigin":"pdfOutline","selection":"Revenue grew",)json"
            R"json("timestampURL":"https:\/\/youtu.be\/x?t=62","url":"https:\/\/example.com\/page?q=1#top",)json"
            R"json("visibleText":"Revenue \"grew\"\n","windowTitle":"Report )json"
            "\xE2\x80\x94"
            R"json( Q3"})json" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.context), c.expected) << c.name;
        // Reading the expected text, not the text just written, keeps this check independent of
        // the writer.
        EXPECT_EQ(read(c.expected), c.context) << c.name;
    }
}

TEST(SourceContextTest, ReadingIgnoresUnknownMembersAndNulls)
{
    // 4.0 counts as the whole number 4, whereas 1.5 is refused in the test below. Unknown members
    // are skipped at the top level and inside the bounds alike.
    const SourceContext context
        = read(R"({"kind":"element","appName":null,"somethingElse":{"deep":[1,2]},"pdfPage":4.0,)"
               R"("regionBounds":{"x":1,"y":2,"width":3,"height":4,"unit":"pt"}})");
    EXPECT_EQ(context,
        (SourceContext {
            .kind = SourceContext::Kind::element, .pdfPage = 4, .regionBounds = Rect(1, 2, 3, 4) }));
    // A null member means absent, which is different from present and empty.
    EXPECT_FALSE(context.appName.has_value());
}

TEST(SourceContextTest, ReadingFailsTheWholeRecord)
{
    // A single bad member rejects the record even if the others are fine. Kind is required, so
    // null is an error there though it is allowed for appName, and raw values are case-sensitive.
    // The page count is one past the 64-bit maximum. An empty address is refused although empty
    // text is accepted, and bounds need all four numbers.
    const char* cases[] = {
        R"({})",
        R"({"kind":null})",
        R"({"kind":"Element"})",
        R"({"kind":1})",
        R"({"kind":"selection","contentType":"spreadsheet"})",
        R"({"kind":"pdf","sectionOrigin":"outline"})",
        R"({"kind":"pdf","pdfPage":1.5})",
        R"({"kind":"pdf","pdfPage":"3"})",
        R"({"kind":"pdf","pdfPageCount":9223372036854775808})",
        R"({"kind":"element","appName":5})",
        R"({"kind":"element","windowTitle":["a"]})",
        R"({"kind":"element","url":""})",
        R"({"kind":"element","url":"http://exa mple.com/"})",
        R"({"kind":"element","linkURL":7})",
        R"({"kind":"region","regionBounds":{"x":0,"y":0,"width":1}})",
        R"({"kind":"region","regionBounds":{"x":"0","y":0,"width":1,"height":1}})",
        R"({"kind":"region","regionBounds":[0,0,1,1]})",
        R"(["kind","element"])",
    };
    for (const char* text : cases) {
        EXPECT_THROW(read(text), JsonReadError) << text;
    }
}

TEST(SourceContextTest, AddressesRoundTripWithEscapedSlashes)
{
    // Slashes in the path and the query, plus a percent-encoded letter, show that JSON escaping
    // and URL encoding do not disturb each other.
    const SourceContext context { .kind = SourceContext::Kind::webElement,
        .url = QUrl(QStringLiteral("https://example.com/a/b?c=d/e&f=%C3%A9#g")) };
    const std::string text = written(context);
    // The slashes gain a backslash from JSON, but %C3%A9 stays as it is.
    EXPECT_EQ(text, R"({"kind":"webElement","url":"https:\/\/example.com\/a\/b?c=d\/e&f=%C3%A9#g"})");
    EXPECT_EQ(read(text), context);
    // The default string form of QUrl may decode percent escapes for display, so the fully encoded
    // form is needed to compare exactly.
    EXPECT_EQ(read(text).url->toString(QUrl::FullyEncoded),
        QStringLiteral("https://example.com/a/b?c=d/e&f=%C3%A9#g"));
}

// Every field takes part in equality and hashing: each one changed alone makes another record.
TEST(SourceContextTest, EveryFieldTakesPartInEquality)
{
    using Change = std::function<void(SourceContext&)>;
    // Each change touches one field and must leave a value different from the sample. Some are
    // near misses: appName differs only in case, documentTitle only by a trailing space, and
    // windowTitle becomes empty but stays present.
    const std::vector<std::pair<const char*, Change>> changes {
        { "kind", [](SourceContext& c) { c.kind = SourceContext::Kind::region; } },
        { "contentType", [](SourceContext& c) { c.contentType = ContentType::text; } },
        { "contentFormat", [](SourceContext& c) { c.contentFormat.reset(); } },
        { "fileURL", [](SourceContext& c) { c.fileURL = QUrl(QStringLiteral("file:///tmp/other.pdf")); } },
        { "appName", [](SourceContext& c) { c.appName = QStringLiteral("safari"); } },
        { "bundleIdentifier", [](SourceContext& c) { c.bundleIdentifier.reset(); } },
        { "windowTitle", [](SourceContext& c) { c.windowTitle = QString(); } },
        { "documentTitle", [](SourceContext& c) { c.documentTitle = QStringLiteral("Report "); } },
        { "documentURL", [](SourceContext& c) { c.documentURL.reset(); } },
        { "fileName", [](SourceContext& c) { c.fileName.reset(); } },
        { "url", [](SourceContext& c) { c.url = QUrl(QStringLiteral("https://example.com/page?q=2#top")); } },
        { "elementSelector", [](SourceContext& c) { c.elementSelector.reset(); } },
        { "linkURL", [](SourceContext& c) { c.linkURL.reset(); } },
        { "imageURL", [](SourceContext& c) { c.imageURL.reset(); } },
        { "imageAlt", [](SourceContext& c) { c.imageAlt.reset(); } },
        { "visibleText", [](SourceContext& c) { c.visibleText.reset(); } },
        { "mediaTitle", [](SourceContext& c) { c.mediaTitle.reset(); } },
        { "mediaTime", [](SourceContext& c) { c.mediaTime = QStringLiteral("1:03"); } },
        { "timestampURL", [](SourceContext& c) { c.timestampURL.reset(); } },
        { "htmlSnippet", [](SourceContext& c) { c.htmlSnippet.reset(); } },
        { "pdfPage", [](SourceContext& c) { c.pdfPage = 4; } },
        { "pdfPageCount", [](SourceContext& c) { c.pdfPageCount.reset(); } },
        { "pdfSection", [](SourceContext& c) { c.pdfSection.reset(); } },
        { "sectionOrigin",
            [](SourceContext& c) { c.sectionOrigin = SourceContext::SectionOrigin::heuristic; } },
        { "abstract", [](SourceContext& c) { c.abstract.reset(); } },
        { "regionBounds", [](SourceContext& c) { c.regionBounds->size.height = 41; } },
        { "screenshotPath", [](SourceContext& c) { c.screenshotPath = QStringLiteral("/tmp/other.png"); } },
        { "selection", [](SourceContext& c) { c.selection.reset(); } },
    };
    // A new field in SourceContext needs an entry here, a value in the sample and higher counts in
    // this test.
    ASSERT_EQ(changes.size(), 28u);
    const SourceContext base = testing::fullSourceContext();
    // Starts with the unchanged record, so the final size is 1 + 28 = 29 if no two records are
    // equal.
    std::unordered_set<SourceContext> all { base };
    for (const auto& [name, change] : changes) {
        // A fresh copy each time keeps the changes from adding up.
        SourceContext other = base;
        change(other);
        EXPECT_NE(other, base) << name;
        all.insert(other);
    }
    // Stricter than the comparisons with base, as it also requires the changed records to differ
    // from one another.
    EXPECT_EQ(all.size(), 29u);
    EXPECT_EQ(base, testing::fullSourceContext());
    // Two records built separately must hash alike under the same seed, so the hash may not depend
    // on object identity.
    EXPECT_EQ(qHash(base, 7), qHash(testing::fullSourceContext(), 7));
}

TEST(SourceContextTest, TextComparesByCanonicalEquivalence)
{
    // One letter as a single code point here and as a letter plus combining accent below:
    // different UTF-16 data, same text under Unicode canonical equivalence.
    const SourceContext precomposed { .kind = SourceContext::Kind::element,
        .appName = QStringLiteral("Caf\u00E9") };
    const SourceContext decomposed { .kind = SourceContext::Kind::element,
        .appName = QStringLiteral("Cafe\u0301") };
    EXPECT_EQ(precomposed, decomposed);
    // Equal records must have equal hashes, or an unordered set could keep both. The hash
    // therefore has to respect the same equivalence as the comparison.
    EXPECT_EQ(qHash(precomposed), qHash(decomposed));
    // Compatibility forms are different text.
    const SourceContext ligature { .kind = SourceContext::Kind::element,
        .appName = QStringLiteral("\uFB01le") };
    // The ligature is only compatibility-equivalent to "fi", so normalizing with a compatibility
    // form would wrongly make these equal.
    EXPECT_NE(ligature,
        (SourceContext { .kind = SourceContext::Kind::element, .appName = QStringLiteral("file") }));
}

TEST(SourceContextTest, RegionNumbersCompareExactly)
{
    const SourceContext zero { .kind = SourceContext::Kind::region, .regionBounds = Rect(0, 0, 10, 10) };
    // Negative zero equals zero but has a different bit pattern, so hashing the raw bytes of the
    // double would break the hash check below.
    const SourceContext minusZero { .kind = SourceContext::Kind::region,
        .regionBounds = Rect(-0.0, 0, 10, 10) };
    EXPECT_EQ(zero, minusZero);
    EXPECT_EQ(qHash(zero), qHash(minusZero));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const SourceContext notANumber { .kind = SourceContext::Kind::region,
        .regionBounds = Rect(nan, 0, 10, 10) };
    // NaN is unequal to itself and makes the whole record so. A shortcut that treats the same
    // object as equal would fail here.
    EXPECT_NE(notANumber, notANumber);
    EXPECT_NE(
        zero, (SourceContext { .kind = SourceContext::Kind::region, .regionBounds = Rect(0, 0, 10, 10.5) }));
}

TEST(SourceContextTest, DesignatedConstructionLeavesTheOtherFieldsAbsent)
{
    // Designated initializers may skip members but not reorder them; the skipped optional fields
    // stay empty.
    const SourceContext context { .kind = SourceContext::Kind::element,
        .appName = QStringLiteral("Mail"),
        .documentURL = QUrl(QStringLiteral("https://example.com")),
        .pdfPage = 1,
        .regionBounds = Rect(1, 2, 3, 4),
        .selection = QStringLiteral("x") };
    // Six fields are set and exactly six members appear, so nothing absent is written as null.
    EXPECT_EQ(written(context),
        R"({"appName":"Mail","documentURL":"https:\/\/example.com","kind":"element","pdfPage":1,)"
        R"("regionBounds":{"height":4,"width":3,"x":1,"y":2},"selection":"x"})");
    // With no initializer at all, kind falls back to selection.
    EXPECT_EQ(SourceContext {}.kind, SourceContext::Kind::selection);
}

TEST(SourceContextTest, WritingRefusesWhatCannotBeReadBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no notation for infinity.
    EXPECT_THROW(
        written(SourceContext { .kind = SourceContext::Kind::region, .regionBounds = Rect(0, 0, inf, 1) }),
        JsonWriteError);
    // An empty address would come out as "", which reading rejects, so it fails at writing time.
    EXPECT_THROW(
        written(SourceContext { .kind = SourceContext::Kind::element, .url = QUrl() }), JsonWriteError);
}

TEST(SourceContextTest, WritableCopyDropsOnlyTheBadMembers)
{
    SourceContext context = testing::fullSourceContext();
    // Two members are spoiled in different ways: a number that JSON cannot express and an address
    // that is empty.
    context.regionBounds = Rect(0, std::numeric_limits<double>::quiet_NaN(), 10, 10);
    context.linkURL = QUrl();
    QStringList dropped;
    const SourceContext writable = context.writableForJson(&dropped);

    // Built from the spoiled context, so the fields not reset here must come through unchanged.
    // Resetting the bounds also removes the NaN, without which the equality below could never
    // hold.
    SourceContext expected = context;
    expected.regionBounds.reset();
    expected.linkURL.reset();
    EXPECT_EQ(writable, expected);
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(dropped.size(), 2);
    // Only the path up to the colon is fixed, and the explanation after it is free to change. The
    // order is fixed too: bounds are reported before the link.
    EXPECT_TRUE(dropped[0].startsWith(QStringLiteral("context.regionBounds:"))) << dropped[0].toStdString();
    EXPECT_TRUE(dropped[1].startsWith(QStringLiteral("context.linkURL:"))) << dropped[1].toStdString();
    // The purpose of the copy: what the writer would have refused now goes through.
    EXPECT_NO_THROW(written(writable));

    QStringList none;
    // A record with nothing to drop comes back equal and adds no entry to the list.
    EXPECT_EQ(testing::fullSourceContext().writableForJson(&none), testing::fullSourceContext());
    EXPECT_TRUE(none.isEmpty());
}

TEST(SourceContextTest, EnumerationsByExactRawValue)
{
    EXPECT_EQ(toRaw(SourceContext::Kind::webElement), QStringLiteral("webElement"));
    EXPECT_EQ(fromRaw<SourceContext::Kind>(u"clipboard"), SourceContext::Kind::clipboard);
    // Matching is by exact spelling, and an unknown value gives an empty optional rather than a
    // default.
    EXPECT_EQ(fromRaw<SourceContext::Kind>(u"Clipboard"), std::nullopt);
    EXPECT_EQ(fromRaw<SourceContext::SectionOrigin>(u"heuristic"), SourceContext::SectionOrigin::heuristic);
    EXPECT_EQ(fromRaw<SourceContext::SectionOrigin>(u"pdfoutline"), std::nullopt);

    const auto types = allCases<ContentType>();
    // Checking the count and both ends catches an added, removed or moved case there, though not a
    // swap in the middle.
    ASSERT_EQ(types.size(), 11u);
    EXPECT_EQ(types.front(), ContentType::audio);
    EXPECT_EQ(types.back(), ContentType::text);
    EXPECT_EQ(fromRaw<ContentType>(u"folder"), ContentType::folder);
}

TEST(SourceFieldTest, LabelsAndOrder)
{
    // Row order is part of the expectation, since rows are matched to the enumeration by index.
    const std::pair<SourceField, const char*> expected[] = {
        { SourceField::source, "Source" },
        { SourceField::contentType, "Type" },
        { SourceField::document, "Document" },
        { SourceField::file, "File" },
        { SourceField::url, "URL" },
        { SourceField::link, "Link" },
        { SourceField::image, "Image" },
        { SourceField::page, "Page" },
        { SourceField::section, "Section" },
        { SourceField::abstract, "Abstract" },
        { SourceField::element, "Element" },
        { SourceField::screenshot, "Screenshot" },
        { SourceField::mediaTitle, "Media" },
        { SourceField::mediaTime, "Time" },
        { SourceField::timestampURL, "Open at" },
        { SourceField::visibleText, "Visible text" },
        { SourceField::htmlSnippet, "HTML snippet" },
        { SourceField::selection, "Selection" },
    };
    const auto cases = allCases<SourceField>();
    // Fatal, so a case added without a row stops here before the loop can read past the table.
    ASSERT_EQ(cases.size(), std::size(expected));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i], expected[i].first) << i;
        // The label is for display and may differ from the raw value: timestampURL shows as "Open
        // at".
        EXPECT_EQ(label(cases[i]), QString::fromUtf8(expected[i].second)) << i;
    }
    EXPECT_EQ(toRaw(SourceField::timestampURL), QStringLiteral("timestampURL"));
    EXPECT_EQ(fromRaw<SourceField>(u"source"), SourceField::source);
    EXPECT_EQ(fromRaw<SourceField>(u"Source"), std::nullopt);

    const SourceFieldSet all = allSourceFields();
    EXPECT_EQ(all.size(), 18u);
    // The set iterates in the order of the enumeration, so its first and last elements match the
    // ends of the table above.
    EXPECT_EQ(*all.begin(), SourceField::source);
    EXPECT_EQ(*all.rbegin(), SourceField::selection);
}

} // namespace
} // namespace plim
