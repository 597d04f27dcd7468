/*
 * Checks how a context item is built, what plain text it offers and when two items are equal. The
 * constructor derives the representations from the kind of content unless the caller gives a list;
 * plainText() reads the content and, for images, the selection in the source. capturedText()
 * builds a text item with a new id on each call. Most tests go through makeItem(), whose fixed id
 * and time make items equal unless a test changes something.
 */
#include "model/ContextItem.h"

#include "SampleContext.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace plim {
namespace {

using R = ContextItem::Representation;

// Shared by all items from makeItem(). With a fresh id for each item, the equality checks below
// could not succeed.
const QUuid itemID = QUuid::fromString(QStringLiteral("{5b1e3c9a-0d7e-4f43-9a56-1e2b3c4d5e6f}"));
const Date capturedAt { 1700000000.25 };

// No list means that the constructor picks the defaults, while an empty list is passed on as a
// real choice.
ContextItem makeItem(ContextItem::Content content, std::optional<QList<R>> representations = std::nullopt,
    SourceContext source = SourceContext { .kind = SourceContext::Kind::element })
{
    return ContextItem(itemID, std::move(content), std::move(source), std::move(representations),
        allSourceFields(), capturedAt);
}

TEST(ContextItemTest, DefaultRepresentationsFollowTheContent)
{
    // The order is part of the expectation, since the lists are compared element by element. HTML
    // content offers plainText even though its plain text is absent here.
    const std::pair<ContextItem::Content, QList<R>> cases[] = {
        { ContextItem::TextContent { QStringLiteral("hi") }, { R::contextText, R::plainText } },
        { ContextItem::ImageContent { QStringLiteral("media/a.png"), 10, 20 },
            { R::image, R::contextCardImage, R::contextText } },
        { ContextItem::HtmlContent { QStringLiteral("<b>hi</b>"), std::nullopt },
            { R::contextText, R::plainText, R::html } },
        { ContextItem::FileContent { QUrl(QStringLiteral("file:///tmp/a.txt")) },
            { R::fileURL, R::contextText } },
    };
    // Goes through both the constructor and the static function, so the two cannot drift apart.
    // The index in the message is the position of the content type in the variant.
    for (const auto& [content, expected] : cases) {
        EXPECT_EQ(makeItem(content).representations, expected) << content.index();
        EXPECT_EQ(ContextItem::defaultRepresentations(content), expected) << content.index();
    }
}

TEST(ContextItemTest, GivenRepresentationsAreKeptEvenWhenEmpty)
{
    const ContextItem::Content text = ContextItem::TextContent { QStringLiteral("hi") };
    // An empty list must not be mistaken for a missing one and replaced by the defaults.
    EXPECT_TRUE(makeItem(text, QList<R> {}).representations.isEmpty());
    // html and image do not suit text content, yet the list is kept: it is not filtered against
    // the content.
    EXPECT_EQ(
        makeItem(text, QList<R> { R::html, R::image }).representations, (QList<R> { R::html, R::image }));
}

TEST(ContextItemTest, PlainTextByContent)
{
    // Used with image, HTML and file content to show that the selection stands in for the text of
    // an image only.
    const SourceContext withSelection { .kind = SourceContext::Kind::element,
        .selection = QStringLiteral("caption") };
    const SourceContext without { .kind = SourceContext::Kind::element };
    const auto file
        = [](const char* url) { return ContextItem::FileContent { QUrl(QString::fromUtf8(url)) }; };
    struct Case {
        const char* name;
        ContextItem::Content content;
        SourceContext source;
        std::optional<QString> expected;
    };
    // Text comes back with its outer spaces. HTML without a plain text gives no value; it is
    // neither stripped of its tags nor replaced by the selection. A file gives its decoded name,
    // so %20 becomes a space, a folder gives its name despite the trailing slash, and the root
    // gives "/".
    const Case cases[] = {
        { "text", ContextItem::TextContent { QStringLiteral(" as is ") }, without,
            QStringLiteral(" as is ") },
        { "image without selection", ContextItem::ImageContent { QStringLiteral("a.png"), 1, 1 }, without,
            std::nullopt },
        { "image with selection", ContextItem::ImageContent { QStringLiteral("a.png"), {}, {} },
            withSelection, QStringLiteral("caption") },
        { "html without plain text",
            ContextItem::HtmlContent { QStringLiteral("<p>words</p>"), std::nullopt }, withSelection,
            std::nullopt },
        { "html with plain text",
            ContextItem::HtmlContent { QStringLiteral("<p>words</p>"), QStringLiteral("words") }, without,
            QStringLiteral("words") },
        { "file", file("file:///Users/me/Docs/report%20final.pdf"), withSelection,
            QStringLiteral("report final.pdf") },
        { "folder", file("file:///Users/me/Docs/"), without, QStringLiteral("Docs") },
        { "root", file("file:///"), without, QStringLiteral("/") },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeItem(c.content, std::nullopt, c.source).plainText(), c.expected) << c.name;
    }
}

TEST(ContextItemTest, IncludedFieldsCompareAsASetAndRepresentationsInOrder)
{
    const ContextItem::Content text = ContextItem::TextContent { QStringLiteral("hi") };
    ContextItem a = makeItem(text);
    ContextItem b = makeItem(text);
    // makeItem() fills in all fields, so both sets are emptied before the same three fields go in,
    // in different orders.
    a.includedFields = {};
    b.includedFields = {};
    for (const SourceField field : { SourceField::url, SourceField::source, SourceField::page }) {
        a.includedFields.insert(field);
    }
    for (const SourceField field : { SourceField::page, SourceField::url, SourceField::source }) {
        b.includedFields.insert(field);
    }
    EXPECT_EQ(a, b);
    // Equal items must have equal hashes, so the hash may not depend on the order in which the set
    // is walked.
    EXPECT_EQ(qHash(a), qHash(b));

    // The same two values as the defaults, swapped; here the order does count.
    b.representations = { R::plainText, R::contextText };
    EXPECT_NE(a, b);
    // Restores the list, so that the missing page field is the only difference left.
    b.representations = a.representations;
    b.includedFields.erase(SourceField::page);
    EXPECT_NE(a, b);
}

TEST(ContextItemTest, EveryFieldTakesPartInEquality)
{
    // The height starts absent so that the table can set it to 0 and show that absent and 0
    // differ. The full source context provides the selection that another row removes.
    const ContextItem base = makeItem(ContextItem::ImageContent { QStringLiteral("a.png"), 10, std::nullopt },
        std::nullopt, testing::fullSourceContext());
    std::unordered_set<ContextItem> all { base };
    // Each entry alters one part. The row for the content case reuses "a.png" as its text, so the
    // items differ by the type of content and not by the string inside it. The time moves by a
    // single millisecond.
    const std::vector<std::pair<const char*, std::function<void(ContextItem&)>>> changes {
        { "id", [](ContextItem& i) { i.id = QUuid::createUuid(); } },
        { "content case",
            [](ContextItem& i) { i.content = ContextItem::TextContent { QStringLiteral("a.png") }; } },
        { "image path",
            [](ContextItem& i) { std::get<ContextItem::ImageContent>(i.content).relativePath = "b.png"; } },
        { "image height present",
            [](ContextItem& i) { std::get<ContextItem::ImageContent>(i.content).pixelHeight = 0; } },
        { "source", [](ContextItem& i) { i.source.selection.reset(); } },
        { "representations", [](ContextItem& i) { i.representations.removeLast(); } },
        { "included fields", [](ContextItem& i) { i.includedFields.erase(SourceField::selection); } },
        { "captured at", [](ContextItem& i) { i.capturedAt = i.capturedAt.addingSeconds(0.001); } },
    };
    for (const auto& [name, change] : changes) {
        ContextItem other = base;
        change(other);
        EXPECT_NE(other, base) << name;
        all.insert(other);
    }
    // The base plus one item per row, taken from the table size, so a new row needs no change
    // here.
    EXPECT_EQ(all.size(), changes.size() + 1);
}

TEST(ContextItemTest, ContentTextComparesByCanonicalEquivalence)
{
    // The accented letter is a single code point here and an "e" followed by a combining accent in
    // the next item. The strings differ unit by unit but stand for the same text, so the items
    // must be equal and their hashes too.
    const ContextItem a
        = makeItem(ContextItem::HtmlContent { QStringLiteral("caf\u00E9"), QStringLiteral("\u00E9") });
    const ContextItem b
        = makeItem(ContextItem::HtmlContent { QStringLiteral("cafe\u0301"), QStringLiteral("e\u0301") });
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Only the presence of the plain text differs, since the HTML matches by equivalence.
    EXPECT_NE(a, makeItem(ContextItem::HtmlContent { QStringLiteral("cafe\u0301"), std::nullopt }));
}

TEST(ContextItemTest, CapturedTextMakesAFreshItemWithEveryField)
{
    const SourceContext source { .kind = SourceContext::Kind::selection, .appName = QStringLiteral("Notes") };
    const ContextItem first = ContextItem::capturedText(QStringLiteral("hello"), source, capturedAt);
    // The same text and source again, one second later.
    const ContextItem second
        = ContextItem::capturedText(QStringLiteral("hello"), source, capturedAt.addingSeconds(1));
    EXPECT_FALSE(first.id.isNull());
    // The id is made anew for each capture and not derived from the text, so repeated captures
    // stay separate items.
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.representations, (QList<R> { R::contextText, R::plainText }));
    EXPECT_EQ(first.includedFields, allSourceFields());
    EXPECT_EQ(first.source, source);
    EXPECT_EQ(first.plainText(), QStringLiteral("hello"));
}

TEST(ContextItemTest, RepresentationRawValues)
{
    const auto cases = allCases<R>();
    // Guards front() and back(), and makes an added or removed representation show up here.
    ASSERT_EQ(cases.size(), 6u);
    EXPECT_EQ(toRaw(cases.front()), QStringLiteral("contextText"));
    EXPECT_EQ(toRaw(cases.back()), QStringLiteral("fileURL"));
    EXPECT_EQ(fromRaw<R>(u"contextCardImage"), R::contextCardImage);
    // Differs from the real raw text "fileURL" only in case, and must not match.
    EXPECT_EQ(fromRaw<R>(u"fileUrl"), std::nullopt);
}

} // namespace
} // namespace plim
