/*
 * Pins the raw texts, titles and symbols of the clip enums and checks that the clip records behave
 * as plain values. sampleClip() supplies a filled record; the Clip tests copy it and alter one
 * field at a time, so a failure can be traced to that field. Structured content sits in a clip as
 * JSON text and is read back through structured(), which gives no value when the text cannot be
 * decoded. The tests share no mutable state and can run in any order.
 */
#include "model/Clip.h"
#include "model/ClipAsset.h"
#include "model/ClipSummary.h"
#include "model/NewClip.h"
#include "model/NewClipAsset.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace plim {
namespace {

// Two calls must give equal clips, which is why the UUID and the dates are fixed: the hash test
// puts a second sample into a set and expects it to merge with the first. Fields not listed, such
// as sourceURL and pdfPage, keep their defaults, and the change table below relies on that.
Clip sampleClip()
{
    return Clip {
        .id = 42,
        .uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")),
        .kind = ClipKind::text,
        .sourceBundle = QStringLiteral("org.gnome.TextEditor"),
        .sourceTitle = QStringLiteral("notes.txt"),
        .textContent = QStringLiteral("hello"),
        .structuredJSON = QStringLiteral(R"({"html":"<b>hello<\/b>","version":1})"),
        .searchableText = QStringLiteral("hello\nnotes.txt"),
        .contentHash = QStringLiteral("2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"),
        .createdAt = Date { 1700000000 },
        .lastCopiedAt = Date { 1700000100.5 },
        .ocrStatus = OCRStatus::none,
        .copyCount = 1,
    };
}

TEST(ClipKindTest, TextsTitlesAndSymbols)
{
    struct Case {
        ClipKind kind;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    // The rows stand in the order that allCases() returns, because the loop compares by position.
    // A new kind needs a row at the matching place.
    const Case cases[] = {
        { ClipKind::text, "text", "Text", "text.alignleft" },
        { ClipKind::image, "image", "Image", "photo" },
        { ClipKind::url, "url", "Link", "link" },
        { ClipKind::file, "file", "File", "doc" },
        { ClipKind::mixed, "mixed", "Mixed", "square.stack.3d.up" },
    };
    const auto all = allCases<ClipKind>();
    // Stops the test here on a size mismatch; otherwise the loop would index past the end of the
    // table.
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(all[i], c.kind) << i;
        EXPECT_EQ(toRaw(c.kind), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRaw<ClipKind>(QString::fromUtf8(c.raw)), c.kind);
        EXPECT_EQ(title(c.kind), QString::fromUtf8(c.title));
        EXPECT_EQ(symbol(c.kind), QString::fromUtf8(c.symbol));
    }
    // Lookup goes by the exact raw text. "Image" fails on its capital letter, and "link" fails
    // because the raw text of that kind is "url"; Link is only its title.
    EXPECT_EQ(fromRaw<ClipKind>(u"Image"), std::nullopt);
    EXPECT_EQ(fromRaw<ClipKind>(u"link"), std::nullopt);
}

TEST(ClipKindTest, RecognitionStatusAndAssetRole)
{
    const auto statuses = allCases<OCRStatus>();
    // An assert, since index 3 below is valid only if there are four values.
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[0], OCRStatus::none);
    EXPECT_EQ(statuses[3], OCRStatus::failed);
    EXPECT_EQ(toRaw(OCRStatus::complete), QStringLiteral("complete"));
    EXPECT_EQ(fromRaw<OCRStatus>(u"pending"), OCRStatus::pending);
    EXPECT_EQ(fromRaw<OCRStatus>(u"done"), std::nullopt);

    EXPECT_EQ(toRaw(ClipAsset::Role::thumbnail), QStringLiteral("thumbnail"));
    EXPECT_EQ(fromRaw<ClipAsset::Role>(u"derived"), ClipAsset::Role::derived);
    EXPECT_EQ(fromRaw<ClipAsset::Role>(u"Original"), std::nullopt);
}

TEST(ClipTest, StructuredDecodesTheStoredText)
{
    Clip clip = sampleClip();
    const std::optional<ClipStructuredPayload> payload = clip.structured();
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->version, 1);
    // The sample stores the closing tag as <\/b>. The backslash is a JSON escape and must be gone
    // after decoding.
    EXPECT_EQ(payload->html, QStringLiteral("<b>hello</b>"));

    // Three ways to have no payload: no text, a text that is present but empty, and malformed
    // JSON. None of them may throw or give a half-filled payload.
    for (const std::optional<QString>& text :
        { std::optional<QString>(), std::optional(QString()), std::optional(QStringLiteral("{not json")) }) {
        clip.structuredJSON = text;
        // Prints "absent" for the missing text, so that it can be told from the empty one in a
        // failure message.
        EXPECT_EQ(clip.structured(), std::nullopt) << (text ? text->toStdString() : "absent");
    }
}

TEST(ClipTest, EqualityAndHashCoverEveryField)
{
    const Clip base = sampleClip();
    // Each entry must really change its field, or the inequality check fails. Some changes are
    // deliberately small: pdfPage goes from absent to 0, textContent gains one trailing space, and
    // the first hash digit goes from 2 to 3. A new field in Clip needs an entry here and both
    // counts below raised by one.
    const std::vector<std::pair<const char*, std::function<void(Clip&)>>> changes {
        { "id", [](Clip& c) { c.id = 43; } },
        { "uuid", [](Clip& c) { c.uuid = QUuid::createUuid(); } },
        { "kind", [](Clip& c) { c.kind = ClipKind::url; } },
        { "sourceBundle", [](Clip& c) { c.sourceBundle.reset(); } },
        { "sourceTitle", [](Clip& c) { c.sourceTitle = QString(); } },
        { "sourceURL", [](Clip& c) { c.sourceURL = QStringLiteral("https://example.com"); } },
        { "textContent", [](Clip& c) { c.textContent = QStringLiteral("hello "); } },
        { "ocrText", [](Clip& c) { c.ocrText = QStringLiteral("x"); } },
        { "selectedText", [](Clip& c) { c.selectedText = QStringLiteral("x"); } },
        { "selector", [](Clip& c) { c.selector = QStringLiteral("p"); } },
        { "pdfPage", [](Clip& c) { c.pdfPage = 0; } },
        { "pdfSection", [](Clip& c) { c.pdfSection = QStringLiteral("1"); } },
        { "structuredJSON", [](Clip& c) { c.structuredJSON.reset(); } },
        { "searchableText", [](Clip& c) { c.searchableText.clear(); } },
        { "contentHash", [](Clip& c) { c.contentHash[0] = QLatin1Char('3'); } },
        { "createdAt", [](Clip& c) { c.createdAt = c.createdAt.addingSeconds(1); } },
        { "lastCopiedAt", [](Clip& c) { c.lastCopiedAt = c.lastCopiedAt.addingSeconds(-0.5); } },
        { "isPinned", [](Clip& c) { c.isPinned = true; } },
        { "ocrStatus", [](Clip& c) { c.ocrStatus = OCRStatus::pending; } },
        { "copyCount", [](Clip& c) { c.copyCount = 2; } },
    };
    ASSERT_EQ(changes.size(), 20u);
    // Holds one element at the start, because the two samples are equal and so must have equal
    // hashes.
    std::unordered_set<Clip> all { base, sampleClip() };
    for (const auto& [name, change] : changes) {
        // Starts again from the base each time, so that changes do not pile up.
        Clip other = base;
        change(other);
        EXPECT_NE(other, base) << name;
        all.insert(other);
    }
    // The base plus 20 variants, each distinct from the others: 1 + 20 = 21.
    EXPECT_EQ(all.size(), 21u);
}

TEST(ClipTest, SummaryAndAssetsAreValues)
{
    const ClipSummary summary {
        .id = 7,
        .uuid = QUuid::createUuid(),
        .kind = ClipKind::image,
        .preview = QStringLiteral("Screenshot"),
        .thumbnailPath = QStringLiteral("media/ab/thumb.jpg"),
        .createdAt = Date { 1 },
        .lastCopiedAt = Date { 2 },
        .ocrStatus = OCRStatus::complete,
        .ocrSnippet = QStringLiteral("Total"),
        .imageWidth = 640,
        .imageHeight = 480,
    };
    ClipSummary copy = summary;
    EXPECT_EQ(copy, summary);
    EXPECT_EQ(qHash(copy), qHash(summary));
    copy.imageHeight.reset();
    EXPECT_NE(copy, summary);
    // Undoes the height change, so that hasContext is the only difference in the next check.
    copy = summary;
    copy.hasContext = true;
    EXPECT_NE(copy, summary);
    // Three values go in and two remain: the repeated summary merges, while the copy with the
    // other hasContext stays apart.
    EXPECT_EQ(std::unordered_set<ClipSummary>({ summary, copy, summary }).size(), 2u);

    const ClipAsset asset { .id = 1,
        .clipID = 7,
        .role = ClipAsset::Role::thumbnail,
        .mimeType = QStringLiteral("image/jpeg"),
        .relativePath = QStringLiteral("media/ab/thumb.jpg"),
        .contentHash = QString(64, QLatin1Char('a')),
        .byteSize = 1234,
        .pixelWidth = 320,
        .pixelHeight = 240 };
    ClipAsset other = asset;
    // A missing width must differ from a width of 320, with every other field the same.
    other.pixelWidth.reset();
    EXPECT_NE(other, asset);
    EXPECT_EQ(std::unordered_set<ClipAsset>({ asset, other, asset }).size(), 2u);

    const NewClipAsset fresh { .role = ClipAsset::Role::original,
        .mimeType = QStringLiteral("image/png"),
        .relativePath = QStringLiteral("media/ab/original.png"),
        .contentHash = QString(64, QLatin1Char('b')),
        .byteSize = 99 };
    NewClipAsset bigger = fresh;
    bigger.byteSize = 100;
    EXPECT_NE(bigger, fresh);
    EXPECT_EQ(std::unordered_set<NewClipAsset>({ fresh, bigger, fresh }).size(), 2u);

    // The type list is present but empty. It has to appear in the JSON as [], whereas members left
    // absent, such as html, do not appear at all.
    const NewClip newClip { .uuid = QUuid::createUuid(),
        .kind = ClipKind::image,
        .structured = ClipStructuredPayload { .version = 1, .pasteboardTypes = QStringList {} },
        .contentHash = fresh.contentHash,
        .copiedAt = Date { 3 },
        .ocrStatus = OCRStatus::pending,
        .assets = { fresh } };
    EXPECT_EQ(newClip.assets.size(), 1);
    EXPECT_EQ(newClip.structured->jsonString(), QStringLiteral(R"({"pasteboardTypes":[],"version":1})"));
}

} // namespace
} // namespace plim
