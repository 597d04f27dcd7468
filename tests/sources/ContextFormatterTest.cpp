/*
 * Pins the exact text that ContextFormatter makes from a SourceContext. For each included field,
 * value() gives a cleaned and possibly shortened text or nothing; format() turns the present
 * values into labelled lines between an opening and a closing marker. The tests go from whole
 * blocks to single fields, then to length limits, the plain-text variant and the JSON form of the
 * markers. Expected strings are written out in full, so a change in spacing, punctuation or field
 * order shows up here.
 */
#include "sources/ContextFormatter.h"

#include "model/JsonReader.h"
#include "model/RawEnum.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <cctype>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Fixes the limits that the cut-off tests count with: 600, 500 and 8192 characters. Tests vary
// just the markers.
ContextFormatter standardFormatter(ContextFormatter::Markers markers = ContextFormatter::Markers::context)
{
    return ContextFormatter { .markers = std::move(markers),
        .maxAbstractLength = 600,
        .maxVisibleTextLength = 500,
        .maxHTMLSnippetLength = 8192 };
}

// A PDF context with untidy input on purpose: a double space in the title, and blanks around and
// inside the selection. Link, media and image fields stay unset and must leave no trace in the
// output.
SourceContext paperContext()
{
    SourceContext context {
        .kind = SourceContext::Kind::pdf,
        .contentType = ContentType::text,
        .appName = u"Preview"_s,
        .documentTitle = u"Learning  to Rank"_s,
        .fileName = u"paper.pdf"_s,
        .pdfPage = 3,
        .pdfPageCount = 12,
        .pdfSection = u"2 Related Work"_s,
        .sectionOrigin = SourceContext::SectionOrigin::pdfOutline,
        .abstract = u"We study ranking."_s,
        .selection = u"  Ranking is hard.\n  It matters. "_s,
    };
    return context;
}

TEST(ContextFormatterTest, WorkedExampleGivesTheExactBlock)
{
    // Two kinds of cleaning meet here. The title is collapsed, so "Learning  to Rank" gets a
    // single space, while the selection is trimmed at its ends and keeps its line break and the
    // two spaces after it.
    const QString block = standardFormatter().format(paperContext(), allSourceFields());
    EXPECT_EQ(block,
        u"[Context]\n"
        "Source: Preview — paper.pdf\n"
        "Document: Learning to Rank\n"
        "Page: 3 / 12\n"
        "Section: 2 Related Work (from PDF outline)\n"
        "Abstract: We study ranking.\n"
        "Selection:\n"
        "\"Ranking is hard.\n  It matters.\"\n"
        "[/Context]"_s);

    // Without markers the same lines come out, with no blank first or last line in their place.
    EXPECT_EQ(standardFormatter(ContextFormatter::Markers::none).format(paperContext(), allSourceFields()),
        u"Source: Preview — paper.pdf\n"
        "Document: Learning to Rank\n"
        "Page: 3 / 12\n"
        "Section: 2 Related Work (from PDF outline)\n"
        "Abstract: We study ranking.\n"
        "Selection:\n"
        "\"Ranking is hard.\n  It matters.\""_s);
}

TEST(ContextFormatterTest, ItemIsFormattedWithItsIncludedFields)
{
    // The item carries its own set of included fields, so format(item) needs no second argument;
    // the title, section and abstract of the context are left out.
    ContextItem item(QUuid::createUuid(), ContextItem::TextContent { u"x"_s }, paperContext(), std::nullopt,
        { SourceField::page, SourceField::selection }, Date {});
    EXPECT_EQ(standardFormatter().format(item),
        u"[Context]\nPage: 3 / 12\nSelection:\n\"Ranking is hard.\n  It matters.\"\n[/Context]"_s);
}

TEST(ContextFormatterTest, MarkersAreCollapsedAndBlankOnesWriteNoLine)
{
    const SourceContext context { .selection = u"x"_s };
    const SourceFieldSet selectionOnly { SourceField::selection };
    struct Case {
        const char* name;
        ContextFormatter::Markers markers;
        QString expected;
    };
    // Markers get the same whitespace treatment as one-line fields: "  [A]   b " becomes "[A] b",
    // and a line break inside one turns into a space. A marker that is blank after this writes no
    // line at all, not an empty one.
    const Case cases[] = {
        { "spaces only", { u"   "_s, u""_s }, u"Selection:\n\"x\""_s },
        { "collapsed", { u"  [A]   b "_s, u"\t[/A]\n"_s }, u"[A] b\nSelection:\n\"x\"\n[/A]"_s },
        { "line break inside", { u"one\ntwo"_s, u"end"_s }, u"one two\nSelection:\n\"x\"\nend"_s },
        { "product", ContextFormatter::Markers::product, u"[Plim]\nSelection:\n\"x\"\n[/Plim]"_s },
        { "none", ContextFormatter::Markers::none, u"Selection:\n\"x\""_s },
    };
    for (const Case& c : cases)
        EXPECT_EQ(standardFormatter(c.markers).format(context, selectionOnly), c.expected) << c.name;

    // With neither markers nor values the result is an empty string; with markers an empty context
    // still gives both marker lines.
    EXPECT_EQ(standardFormatter(ContextFormatter::Markers::none).format(SourceContext {}, allSourceFields()),
        u""_s);
    EXPECT_EQ(standardFormatter().format(SourceContext {}, allSourceFields()), u"[Context]\n[/Context]"_s);
}

TEST(ContextFormatterTest, FieldsOutsideTheIncludedSetWriteNoLine)
{
    const auto formatter = standardFormatter(ContextFormatter::Markers::none);
    // The url field is included but has no value in this context, so it writes no line, not even a
    // bare label.
    EXPECT_EQ(formatter.format(paperContext(), { SourceField::document, SourceField::url }),
        u"Document: Learning to Rank"_s);
    EXPECT_EQ(formatter.format(paperContext(), {}), u""_s);
}

TEST(ContextFormatterTest, SelectionKeepsInnerQuotesAndLineBreaks)
{
    // The inner quotes are not escaped, although the selection itself is put in quotes. The line
    // breaks and the tab inside stay, and just the whitespace at both ends goes.
    const SourceContext context { .selection = u"\n say \"hi\"\n\n\tthen go \n"_s };
    EXPECT_EQ(standardFormatter(ContextFormatter::Markers::none).format(context, allSourceFields()),
        u"Selection:\n\"say \"hi\"\n\n\tthen go\""_s);
}

// One field, a context that sets just what matters to it, and the expected text. An expected
// nullopt means that the field has no value and would write no line.
struct FieldCase {
    const char* name;
    SourceField field;
    SourceContext context;
    std::optional<QString> expected;
};

class ContextFormatterFieldTest : public testing::TestWithParam<FieldCase> { };

TEST_P(ContextFormatterFieldTest, ValueIsExact)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(standardFormatter().value(c.field, c.context), c.expected);
}

// Most fields collapse runs of whitespace; selection and screenshot path are just trimmed, since
// inner spaces matter there. A value that is blank after cleaning counts as absent, and a suffix
// such as "(estimated)" cannot stand without its main text. The type field is absent for plain
// text even when a format is set. A page below 1 is dropped, and a page count smaller than the
// page is left out: page 5 of 3 gives "5". Local files show a decoded path, web addresses keep
// their escapes such as %20.
const FieldCase fieldCases[] = {
    { "source both", SourceField::source, { .appName = u" Files\n"_s, .fileName = u"a  b.txt"_s },
        u"Files — a b.txt"_s },
    { "source app only, window title hidden", SourceField::source,
        { .appName = u"Files"_s, .bundleIdentifier = u"org.files"_s, .windowTitle = u"Win"_s }, u"Files"_s },
    { "source file only", SourceField::source, { .fileName = u"a.txt"_s }, u"a.txt"_s },
    { "source blank", SourceField::source, { .appName = u"  "_s, .fileName = u"\n"_s }, std::nullopt },
    { "type absent", SourceField::contentType, { .contentFormat = u"csv"_s }, std::nullopt },
    { "type text with format", SourceField::contentType,
        { .contentType = ContentType::text, .contentFormat = u"csv"_s }, std::nullopt },
    { "type table with format", SourceField::contentType,
        { .contentType = ContentType::table, .contentFormat = u" csv "_s }, u"table (csv)"_s },
    { "type blank format", SourceField::contentType,
        { .contentType = ContentType::video, .contentFormat = u" "_s }, u"video"_s },
    { "document collapsed", SourceField::document, { .documentTitle = u" A \t B "_s }, u"A B"_s },
    { "file url path decoded", SourceField::file,
        { .fileURL = QUrl::fromLocalFile(u"/home/u/my file%.txt"_s) }, u"/home/u/my file%.txt"_s },
    { "file web address", SourceField::file, { .fileURL = QUrl(u"https://ex.com/a%20b"_s) },
        u"https://ex.com/a%20b"_s },
    { "url", SourceField::url, { .url = QUrl(u"https://ex.com/p?q=1"_s) }, u"https://ex.com/p?q=1"_s },
    { "link", SourceField::link, { .linkURL = QUrl(u"https://ex.com/l"_s) }, u"https://ex.com/l"_s },
    { "image alt only", SourceField::image, { .imageAlt = u" Logo "_s }, u"\"Logo\""_s },
    { "image address only", SourceField::image, { .imageURL = QUrl(u"https://ex.com/i.png"_s) },
        u"https://ex.com/i.png"_s },
    { "image both", SourceField::image,
        { .imageURL = QUrl(u"https://ex.com/i.png"_s), .imageAlt = u"Logo"_s },
        u"\"Logo\" (https://ex.com/i.png)"_s },
    { "image blank alt", SourceField::image, { .imageAlt = u" "_s }, std::nullopt },
    { "page with count", SourceField::page, { .pdfPage = 3, .pdfPageCount = 12 }, u"3 / 12"_s },
    { "page equal count", SourceField::page, { .pdfPage = 12, .pdfPageCount = 12 }, u"12 / 12"_s },
    { "page beyond count", SourceField::page, { .pdfPage = 5, .pdfPageCount = 3 }, u"5"_s },
    { "page without count", SourceField::page, { .pdfPage = 5 }, u"5"_s },
    { "page zero", SourceField::page, { .pdfPage = 0, .pdfPageCount = 3 }, std::nullopt },
    { "page negative", SourceField::page, { .pdfPage = -2 }, std::nullopt },
    { "section heuristic", SourceField::section,
        { .pdfSection = u"Intro"_s, .sectionOrigin = SourceContext::SectionOrigin::heuristic },
        u"Intro (estimated)"_s },
    { "section no origin", SourceField::section, { .pdfSection = u" 1  Intro"_s }, u"1 Intro"_s },
    { "section blank with origin", SourceField::section,
        { .pdfSection = u"  "_s, .sectionOrigin = SourceContext::SectionOrigin::pdfOutline }, std::nullopt },
    { "element", SourceField::element, { .elementSelector = u"div > p\n.a"_s }, u"div > p .a"_s },
    { "screenshot trimmed only", SourceField::screenshot, { .screenshotPath = u" /tmp/a  b.png\n"_s },
        u"/tmp/a  b.png"_s },
    { "media title", SourceField::mediaTitle, { .mediaTitle = u"Talk\n2"_s }, u"Talk 2"_s },
    { "media time", SourceField::mediaTime, { .mediaTime = u" 1:02 "_s }, u"1:02"_s },
    { "open at", SourceField::timestampURL, { .timestampURL = QUrl(u"https://v.ex/w?t=62"_s) },
        u"https://v.ex/w?t=62"_s },
    { "visible text collapsed", SourceField::visibleText, { .visibleText = u"a\n\n  b"_s }, u"a b"_s },
    { "html snippet collapsed", SourceField::htmlSnippet, { .htmlSnippet = u"<p>\n  x</p>"_s },
        u"<p> x</p>"_s },
    { "selection trimmed only", SourceField::selection, { .selection = u" a\n  b "_s }, u"a\n  b"_s },
    { "selection blank", SourceField::selection, { .selection = u" \n "_s }, std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Fields, ContextFormatterFieldTest, testing::ValuesIn(fieldCases),
    [](const testing::TestParamInfo<FieldCase>& info) {
        // GoogleTest allows letters, digits and underscores in a parameter name, so every other
        // character is replaced: "page with count" becomes "page_with_count". Names must still
        // differ after this, or the registration fails.
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast matters because std::isalnum is undefined for negative values, which a
            // plain char can hold.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(ContextFormatterTest, LongTextsAreCutAtTheirLimits)
{
    const auto formatter = standardFormatter();
    // Exactly at the limit the text comes back whole; the cut starts one character later.
    const QString abstract600 = QString(u'a').repeated(600);
    EXPECT_EQ(formatter.value(SourceField::abstract, { .abstract = abstract600 }), abstract600);
    // 601 characters whose 599th is a space: the piece loses its end space before the ellipsis.
    const QString abstract601 = QString(u'a').repeated(598) + u" bb"_s;
    // A cut keeps limit - 1 characters and adds the ellipsis. Here the first 599 are 598 letters
    // and a space; the space is dropped, so the result has 599 characters and not 600.
    EXPECT_EQ(formatter.value(SourceField::abstract, { .abstract = abstract601 }),
        QString(u'a').repeated(598) + u"…"_s);

    // One character too many costs two: 501 becomes 499 plus the ellipsis, which is 500 again.
    const QString visible501 = QString(u'v').repeated(501);
    EXPECT_EQ(formatter.value(SourceField::visibleText, { .visibleText = visible501 }),
        QString(u'v').repeated(499) + u"…"_s);
    EXPECT_EQ(formatter.value(SourceField::visibleText, { .visibleText = visible501.left(500) }),
        visible501.left(500));

    const QString html8193 = QString(u'h').repeated(8193);
    // The same rule at the larger limit: 8191 characters and the ellipsis make 8192.
    EXPECT_EQ(formatter.value(SourceField::htmlSnippet, { .htmlSnippet = html8193 }),
        QString(u'h').repeated(8191) + u"…"_s);
    EXPECT_EQ(formatter.value(SourceField::htmlSnippet, { .htmlSnippet = html8193.left(8192) }),
        html8193.left(8192));

    // The limit counts what the user sees: a flag is one character, never split in half.
    const QString flag = u"\U0001F1EB\U0001F1F7"_s;
    // Each flag is two code points and four UTF-16 units but counts as one character. Four flags
    // exceed a limit of 3 and become two flags and the ellipsis; counted in UTF-16 units, the cut
    // would fall inside a flag.
    EXPECT_EQ(ContextFormatter::shortened(flag.repeated(4), 3), flag.repeated(2) + u"…"_s);
    EXPECT_EQ(ContextFormatter::shortened(flag.repeated(3), 3), flag.repeated(3));
}

TEST(ContextFormatterTest, LimitBelowTwoNeverCuts)
{
    const QString text = u"abcdef"_s;
    // Below 2 there is no room for a character and the ellipsis, so the text is returned whole,
    // also for zero and negative limits.
    for (const std::int64_t limit : { std::int64_t { 1 }, std::int64_t { 0 }, std::int64_t { -5 } })
        EXPECT_EQ(ContextFormatter::shortened(text, limit), text) << limit;
    // The smallest limit that cuts: one character is kept and the ellipsis takes the second place.
    EXPECT_EQ(ContextFormatter::shortened(text, 2), u"a…"_s);
}

TEST(ContextFormatterTest, AvailableFieldsFollowTheFieldOrder)
{
    const auto formatter = standardFormatter();
    // The set fileName shows up under source but does not make the file field available, because
    // that one reads fileURL. The content type is missing too, as it is plain text.
    EXPECT_EQ(formatter.availableFields(paperContext()),
        (QList<SourceField> { SourceField::source, SourceField::document, SourceField::page,
            SourceField::section, SourceField::abstract, SourceField::selection }));
    // A context that holds nothing but the text type therefore offers no field.
    EXPECT_TRUE(formatter.availableFields(SourceContext { .contentType = ContentType::text }).isEmpty());
}

// One input for plainText(); includeImageAlt says whether the image's alternative text may be
// used.
struct PlainCase {
    const char* name;
    SourceContext context;
    bool includeImageAlt;
    std::optional<QString> expected;
};

TEST(ContextFormatterTest, PlainTextByContentType)
{
    const QUrl watch(u"https://v.ex/w?t=62"_s);
    // The content type picks the path. Video, audio and media join title and time with a dash and
    // put the timed link on a second line; file and folder give the path or address; the rest use
    // the selection. Fallbacks depend on a value being unset, not on it being blank: a missing
    // title is replaced by the selection, a blank one is not, and a blank selection keeps the
    // visible text from being used. Alternative text, when asked for, still steps in after a blank
    // selection.
    const PlainCase cases[] = {
        { "video title time link",
            { .contentType = ContentType::video,
                .mediaTitle = u"Talk"_s,
                .mediaTime = u"1:02"_s,
                .timestampURL = watch },
            false, u"Talk — 1:02\nhttps://v.ex/w?t=62"_s },
        { "audio falls back to selection",
            { .contentType = ContentType::audio, .mediaTime = u"0:05"_s, .selection = u" Song \n A"_s },
            false, u"Song A — 0:05"_s },
        { "blank title does not fall back",
            { .contentType = ContentType::media,
                .mediaTitle = u" "_s,
                .mediaTime = u"3:00"_s,
                .selection = u"S"_s },
            false, u"3:00"_s },
        { "media with nothing", { .contentType = ContentType::media, .mediaTitle = u""_s }, false,
            std::nullopt },
        { "file path as is",
            { .contentType = ContentType::file, .fileURL = QUrl::fromLocalFile(u"/home/u/a b.txt"_s) }, false,
            u"/home/u/a b.txt"_s },
        { "folder web address",
            { .contentType = ContentType::folder, .fileURL = QUrl(u"https://ex.com/d/"_s) }, false,
            u"https://ex.com/d/"_s },
        { "file without address uses selection",
            { .contentType = ContentType::file, .selection = u" picked\n"_s }, false, u"picked"_s },
        { "selection trimmed", { .visibleText = u"vis"_s, .selection = u"\n a\n b \n"_s }, false,
            u"a\n b"_s },
        { "visible text when no selection", { .visibleText = u" vis "_s }, false, u"vis"_s },
        { "blank selection does not fall back", { .visibleText = u"vis"_s, .selection = u"   "_s }, false,
            std::nullopt },
        { "blank selection with alt",
            { .imageAlt = u" Logo "_s, .visibleText = u"vis"_s, .selection = u"  "_s }, true, u"Logo"_s },
        { "alt not asked", { .imageAlt = u"Logo"_s }, false, std::nullopt },
    };
    for (const PlainCase& c : cases)
        EXPECT_EQ(ContextFormatter::plainText(c.context, c.includeImageAlt), c.expected) << c.name;
}

TEST(ContextFormatterTest, MarkersJsonRoundTripsAndRejectsBadInput)
{
    // The outer spaces have to survive storage; they are cleaned when a block is formatted and not
    // when the markers are saved.
    const ContextFormatter::Markers custom { u" <context>"_s, u"</context> "_s };
    // The dump fixes the key order as well, with open before close.
    EXPECT_EQ(custom.toJson().dump(), R"({"open":" <context>","close":"</context> "})");
    // Converting to plain nlohmann::json sorts the keys, so close now comes first and reading must
    // not depend on their order.
    EXPECT_EQ(ContextFormatter::Markers::fromJson(nlohmann::json(custom.toJson())), custom);
    // An unknown key is ignored, so data with additional fields can still be read.
    EXPECT_EQ(
        ContextFormatter::Markers::fromJson(nlohmann::json::parse(R"({"close":"b","open":"a","extra":1})")),
        (ContextFormatter::Markers { u"a"_s, u"b"_s }));

    // A missing key, a value that is not a string and a document that is not an object each have
    // to throw JsonReadError; no default marker is put in their place.
    for (const char* bad : { R"({"open":"a"})", R"({"open":"a","close":2})", R"({"close":"b"})", R"([])" })
        EXPECT_THROW(ContextFormatter::Markers::fromJson(nlohmann::json::parse(bad)), JsonReadError) << bad;
}

TEST(ContextFormatterTest, MarkersHashFollowsEquality)
{
    // Equal markers must give equal hashes, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(ContextFormatter::Markers { u"[Context]"_s, u"[/Context]"_s }),
        qHash(ContextFormatter::Markers::context));
    EXPECT_NE(ContextFormatter::Markers::context, ContextFormatter::Markers::product);
    // Both pairs join to the same text "ab", so a hash taken over the joined strings would not
    // tell them apart; the split between open and close has to count.
    EXPECT_NE(qHash(ContextFormatter::Markers { u"ab"_s, u""_s }),
        qHash(ContextFormatter::Markers { u"a"_s, u"b"_s }));
}

} // namespace
} // namespace plim
