/*
 * Checks what a PasteboardWriter puts on a simulated pasteboard, both for content handed to it
 * directly and for stored clips with their assets. A typical test seeds the pasteboard, calls the
 * writer, then reads back the items, the change count and the counts the writer reported through
 * its callback. Those counts have to agree, since the reported count and the empty marker on the
 * first item are what tell the program's own writes from foreign ones. The stored-clip tests go
 * through the clip kinds and also cover clips that yield nothing to write, where the pasteboard
 * must stay untouched.
 */
#include "clipboard/PasteboardWriter.h"

#include "ClipboardTestSupport.h"
#include "SnapshotBuilder.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimPasteboard.h"
#include "security/PasteboardPrivacyMarkers.h"
#include "storage/AssetStore.h"
#include "support/TempDataRoot.h"

#include <QImage>

#include <gtest/gtest.h>

namespace plim {
namespace {

using namespace plim::test;
using Item = sim::SimPasteboard::Item;
using WriteErrorKind = PasteboardWriter::WriteErrorKind;

// Spelled out as a literal, so that a change of the marker's name in the program fails these
// tests; the last test compares it with the shared constant.
const QString marker = QStringLiteral("app.plim.Plim.self-write");
// The pre-wrap style makes a browser keep line breaks and runs of spaces, which is why the text
// after it needs escaping but no markup for its layout.
const QString prefix = QStringLiteral("<meta charset=\"utf-8\"><div style=\"white-space: pre-wrap\">");

// Googletest builds a new fixture for each test, so change counts, stored assets and reports do
// not carry over from one test to the next.
class PasteboardWriterTest : public ::testing::Test {
protected:
    PasteboardWriterTest()
    {
        // Set in the constructor body, when the members are all built: m_reports is declared after
        // the writer, so it would not exist yet while the writer is being initialised.
        m_writer.setOnSelfWrite([this](std::int64_t count) { m_reports.append(count); });
    }

    QList<Item> contents() const { return m_pasteboard.contents(); }

    // Every write tags the first item, and only that, with the empty own marker, and reports the
    // count it answers.
    void expectOwnWrite(std::int64_t answered)
    {
        const QList<Item> items = contents();
        // A fatal assertion in a helper ends the helper, not the calling test, so callers still
        // check the number of items before they index into them.
        ASSERT_FALSE(items.isEmpty());
        // The default "missing" tells an absent marker from an empty one; without it both would
        // compare equal to an empty QByteArray.
        EXPECT_EQ(items.first().data.value(marker, "missing"), QByteArray());
        EXPECT_TRUE(items.first().types.contains(marker));
        for (qsizetype i = 1; i < items.size(); ++i) {
            EXPECT_FALSE(items[i].types.contains(marker)) << "item " << i;
        }
        // Where a test passes in the pasteboard's own change count, this line holds by itself and
        // the comparison with the last report does the work.
        EXPECT_EQ(answered, m_pasteboard.changeCount());
        ASSERT_FALSE(m_reports.isEmpty());
        EXPECT_EQ(m_reports.last(), answered);
    }

    // Gives the kind of a WriteError, or nullopt when the write went through, which compares
    // unequal to every kind. Other exceptions are not caught here, so an asset store error fails
    // the test instead of passing for a writer's refusal.
    std::optional<WriteErrorKind> writeFailure(const Clip& clip, const QList<ClipAsset>& assets,
        const PasteboardWriter::ImageText& text = PasteboardWriter::ImageText::none())
    {
        try {
            m_writer.write(clip, assets, text);
        } catch (const PasteboardWriter::WriteError& error) {
            return error.kind();
        }
        return std::nullopt;
    }

    // Puts the bytes into the real store first and copies path, hash and size from its answer, so
    // the asset names a file that the writer can read back.
    ClipAsset storedOriginal(const QByteArray& bytes, const QString& extension, const QString& mimeType)
    {
        const AssetStore::StoredAsset stored = m_assets.storeOriginal(bytes, extension);
        ClipAsset asset;
        asset.role = ClipAsset::Role::original;
        asset.mimeType = mimeType;
        asset.relativePath = stored.relativePath;
        asset.contentHash = stored.contentHash;
        asset.byteSize = stored.byteSize;
        return asset;
    }

    // The order of these members matters: the store is built from the root and the clock, and the
    // writer from the pasteboard and the store. Members are initialised in the order declared and
    // destroyed in reverse, so what a member was built from outlives it.
    TempDataRoot m_root;
    sim::SimClock m_clock;
    sim::SimPasteboard m_pasteboard;
    AssetStore m_assets { m_root.plimDataRoot(), m_clock };
    PasteboardWriter m_writer { m_pasteboard, m_assets };
    QList<std::int64_t> m_reports;
};

TEST_F(PasteboardWriterTest, TextIsOneItemAndCountsAsOneChange)
{
    m_pasteboard.setClipboardText("someone else's");
    const std::int64_t before = m_pasteboard.changeCount();
    const std::int64_t count = m_writer.writeText("hello");
    // Clearing the old content and setting the new one may not show as two changes: from a count
    // of n the answer is n + 1.
    EXPECT_EQ(count, before + 1);
    expectOwnWrite(count);
    ASSERT_EQ(contents().size(), 1);
    // The marker comes after the real type, so a reader that takes the first type offered gets the
    // text.
    EXPECT_EQ(contents()[0].types, QStringList({ plainTextType, marker }));
    EXPECT_EQ(contents()[0].data.value(plainTextType), "hello");
}

// An emptied pasteboard has no item to carry the marker, so the reported count is the one sign
// that the change was the program's own. For the same reason expectOwnWrite, which needs a first
// item, cannot be used here.
TEST_F(PasteboardWriterTest, ClearEmptiesThePasteboardAndStillReports)
{
    m_pasteboard.setClipboardText("x");
    const std::int64_t count = m_writer.clear();
    EXPECT_TRUE(contents().isEmpty());
    EXPECT_EQ(count, m_pasteboard.changeCount());
    EXPECT_EQ(m_reports, QList<std::int64_t>({ count }));
}

// The pasteboard refused the content (another program kept the clipboard): the count it moved
// is still reported as ours, so the monitor does not take the other program's content for a new
// copy, and the refusal is said until a write is taken.
TEST_F(PasteboardWriterTest, ARefusedWriteIsReportedAndSaidRefused)
{
    m_pasteboard.setClipboardText("someone else's");
    m_pasteboard.refuseWrites(true);
    // A refusal does not throw. The call still answers a count, and the caller has to ask
    // lastWriteRefused to learn that the content did not get there.
    const std::int64_t refused = m_writer.writeText("hello");
    EXPECT_TRUE(m_writer.lastWriteRefused());
    EXPECT_EQ(refused, m_pasteboard.changeCount());
    EXPECT_EQ(m_reports, QList<std::int64_t>({ refused }));
    ASSERT_EQ(contents().size(), 1);
    EXPECT_EQ(contents()[0].data.value(plainTextType), "someone else's");

    m_pasteboard.refuseWrites(false);
    // A write that is taken resets the refusal, so the flag describes the latest write and does
    // not add up over several.
    expectOwnWrite(m_writer.writeText("hello"));
    EXPECT_FALSE(m_writer.lastWriteRefused());
}

// A second writer on the same pasteboard, without a callback: its writes must work without one,
// and must not reach the handler that was set on m_writer.
TEST_F(PasteboardWriterTest, WritesBeforeAHandlerIsSetReportNothing)
{
    PasteboardWriter writer(m_pasteboard, m_assets);
    writer.writeText("quiet");
    writer.clear();
    EXPECT_TRUE(m_reports.isEmpty());
}

// The ampersand has to be replaced before the angle brackets. The other way round, "a<b" would
// first become "a&lt;b" and then "a&amp;lt;b", and the reader would see the entity instead of the
// sign. The third case shows that text which already looks escaped is escaped once more, so it
// reads the same after pasting.
TEST_F(PasteboardWriterTest, RichHTMLEscapesAmpersandsFirstAndKeepsEverythingElse)
{
    const std::pair<QString, QString> cases[] = {
        { "a<b & c", "a&lt;b &amp; c" },
        { "x > y && z", "x &gt; y &amp;&amp; z" },
        { "already &lt;", "already &amp;lt;" },
        { "\"quotes\" 'and'\n  spaces", "\"quotes\" 'and'\n  spaces" },
    };
    for (const auto& [text, body] : cases) {
        EXPECT_EQ(PasteboardWriter::richHTML(text, std::nullopt), prefix + body + "</div>");
    }
    // Guards the literal itself: 22 characters for the meta tag and 35 for the opening div.
    EXPECT_EQ(prefix.size(), 57);
}

TEST_F(PasteboardWriterTest, RichTextIsTextAndHTML)
{
    const std::int64_t count = m_writer.writeRichText("a<b");
    expectOwnWrite(count);
    ASSERT_EQ(contents().size(), 1);
    EXPECT_EQ(contents()[0].types, QStringList({ plainTextType, htmlType, marker }));
    EXPECT_EQ(contents()[0].data.value(htmlType), (prefix + "a&lt;b</div>").toUtf8());
}

TEST_F(PasteboardWriterTest, RichItemEmbedsPNGAndJPEGAsTheyAreAndConvertsOthers)
{
    const QByteArray png = pictureBytes("png");
    const QByteArray jpeg = pictureBytes("jpeg");
    EXPECT_EQ(PasteboardWriter::richHTML("t", PasteboardWriter::Picture { png, pngType }),
        prefix + "t</div><img src=\"data:image/png;base64," + QString::fromLatin1(png.toBase64()) + "\">");
    EXPECT_EQ(PasteboardWriter::richHTML("t", PasteboardWriter::Picture { jpeg, jpegType }),
        prefix + "t</div><img src=\"data:image/jpeg;base64," + QString::fromLatin1(jpeg.toBase64()) + "\">");

    // A JPEG picture labelled HEIC (as this desktop cannot decode HEIC itself) is converted.
    const QString converted = PasteboardWriter::richHTML("t", PasteboardWriter::Picture { jpeg, heicType });
    const QString start = prefix + "t</div><img src=\"data:image/png;base64,";
    ASSERT_TRUE(converted.startsWith(start));
    // Cuts off the known start and the two closing characters, the quote and the bracket, which
    // leaves the bare base64. Reading that as PNG at 8 by 6 shows that the bytes were converted
    // and not just relabelled.
    const QByteArray embedded = QByteArray::fromBase64(converted.mid(start.size()).chopped(2).toLatin1());
    EXPECT_EQ(QImage::fromData(embedded, "png").size(), QSize(8, 6));

    // What cannot be decoded goes in unchanged, still under the PNG label.
    const QByteArray garbage = "\x01\x02 not a picture";
    EXPECT_EQ(PasteboardWriter::richHTML("t", PasteboardWriter::Picture { garbage, heicType }),
        prefix + "t</div><img src=\"data:image/png;base64," + QString::fromLatin1(garbage.toBase64())
            + "\">");
}

TEST_F(PasteboardWriterTest, ImageItemAddsATIFFCopyOnlyForOtherTypesThatDecode)
{
    if (!tiffAvailable()) {
        GTEST_SKIP() << "no TIFF support in this Qt (qt6-image-formats-plugins)";
    }
    const QByteArray png = pictureBytes("png");
    const PasteboardItem pngItem = PasteboardWriter::imageItem(png, pngType);
    EXPECT_EQ(pngItem.types(), QStringList({ pngType, tiffType }));
    EXPECT_EQ(pngItem.data(pngType), png);
    // Decoding the copy as TIFF proves that it holds the same size of picture and is not the PNG
    // under a second name.
    EXPECT_EQ(QImage::fromData(*pngItem.data(tiffType), "tiff").size(), QSize(8, 6));

    const QByteArray tiff = pictureBytes("tiff");
    // A picture that is TIFF already gets no second copy.
    EXPECT_EQ(PasteboardWriter::imageItem(tiff, tiffType).types(), QStringList({ tiffType }));

    // Bytes that do not decode, or whose header claims 90,000 by 90,000 pixels, are still offered
    // under their own type; just the TIFF copy is left out.
    const PasteboardItem broken = PasteboardWriter::imageItem("nope", pngType);
    EXPECT_EQ(broken.types(), QStringList({ pngType }));
    const PasteboardItem huge = PasteboardWriter::imageItem(pngHeaderClaiming(90'000, 90'000), pngType);
    EXPECT_EQ(huge.types(), QStringList({ pngType }));
}

TEST_F(PasteboardWriterTest, ImageWithTextPutsTheRichItemFirstOnlyForNonEmptyText)
{
    const QByteArray png = pictureBytes("png");
    // No text and empty text must come out the same: a single picture item, with no empty text
    // item in front of it.
    for (const std::optional<QString>& text :
        { std::optional<QString>(), std::optional<QString>(QString("")) }) {
        const std::int64_t count = m_writer.writeImageWithText(png, pngType, text);
        expectOwnWrite(count);
        ASSERT_EQ(contents().size(), 1);
        EXPECT_EQ(contents()[0].types.first(), pngType);
    }
    const std::int64_t count = m_writer.writeImageWithText(png, pngType, QString("caption"));
    expectOwnWrite(count);
    // The text item comes first and takes the marker. Its HTML embeds the picture as well, so a
    // reader that looks at the first item alone gets both.
    ASSERT_EQ(contents().size(), 2);
    EXPECT_EQ(contents()[0].types, QStringList({ plainTextType, htmlType, marker }));
    EXPECT_TRUE(contents()[0].data.value(htmlType).contains("data:image/png;base64,"));
    EXPECT_EQ(contents()[1].data.value(pngType), png);
}

Clip clipOf(ClipKind kind)
{
    Clip clip;
    clip.id = 5;
    clip.kind = kind;
    return clip;
}

std::optional<QString> payloadJSON(const ClipStructuredPayload& payload)
{
    return payload.jsonString();
}

TEST_F(PasteboardWriterTest, StoredTextCarriesItsHTML)
{
    Clip clip = clipOf(ClipKind::text);
    clip.textContent = "plain";
    ClipStructuredPayload payload;
    payload.html = "<b>plain</b>";
    clip.structuredJSON = payloadJSON(payload);
    m_writer.write(clip, {}, PasteboardWriter::ImageText::none());
    expectOwnWrite(m_pasteboard.changeCount());
    ASSERT_EQ(contents().size(), 1);
    EXPECT_EQ(contents()[0].types, QStringList({ plainTextType, htmlType, marker }));
    EXPECT_EQ(contents()[0].data.value(htmlType), "<b>plain</b>");

    // A payload that cannot be parsed counts as no payload: the clip is still written, as plain
    // text without HTML.
    clip.structuredJSON = "{ not json";
    m_writer.write(clip, {}, PasteboardWriter::ImageText::none());
    EXPECT_EQ(contents()[0].types, QStringList({ plainTextType, marker }));
}

TEST_F(PasteboardWriterTest, StoredURLFallsBackFromSourceToText)
{
    struct Case {
        std::optional<QString> sourceURL;
        std::optional<QString> textContent;
        QByteArray url;
        QByteArray string;
    };
    // The URL is the source, else the text, else empty; the string is the text, else that URL. So
    // a source with the text "label" gives the link and "label", while a text alone serves as
    // both. With neither, two empty values are written and nothing is thrown, unlike for text and
    // file clips.
    const Case cases[] = {
        { QString("https://a.example/"), std::nullopt, "https://a.example/", "https://a.example/" },
        { QString("https://a.example/"), QString("label"), "https://a.example/", "label" },
        { std::nullopt, QString("https://b.example/"), "https://b.example/", "https://b.example/" },
        { std::nullopt, std::nullopt, "", "" },
    };
    for (const Case& c : cases) {
        Clip clip = clipOf(ClipKind::url);
        clip.sourceURL = c.sourceURL;
        clip.textContent = c.textContent;
        m_writer.write(clip, {}, PasteboardWriter::ImageText::none());
        ASSERT_EQ(contents().size(), 1);
        EXPECT_EQ(contents()[0].types, QStringList({ urlType, plainTextType, marker }));
        EXPECT_EQ(contents()[0].data.value(urlType), c.url);
        EXPECT_EQ(contents()[0].data.value(plainTextType), c.string);
    }
}

TEST_F(PasteboardWriterTest, StoredFilesAreOneItemEachInPayloadOrder)
{
    Clip clip = clipOf(ClipKind::file);
    ClipStructuredPayload payload;
    payload.fileURLs
        = QStringList({ "file:///home/u/Report%20Q1.pdf", "not a url at all", "file:///home/u/dir/" });
    clip.structuredJSON = payloadJSON(payload);
    const std::int64_t before = m_pasteboard.changeCount();
    m_writer.write(clip, {}, PasteboardWriter::ImageText::none());
    EXPECT_EQ(m_pasteboard.changeCount(), before + 1);
    expectOwnWrite(m_pasteboard.changeCount());
    // Three entries give two items, since the one that is no URL is skipped. The text beside each
    // URL is its decoded last path component: "Report%20Q1.pdf" reads "Report Q1.pdf", and "dir/"
    // reads "dir" despite the trailing slash.
    ASSERT_EQ(contents().size(), 2);
    EXPECT_EQ(contents()[0].data.value(fileURLType), "file:///home/u/Report%20Q1.pdf");
    EXPECT_EQ(contents()[0].data.value(plainTextType), "Report Q1.pdf");
    EXPECT_EQ(contents()[1].data.value(fileURLType), "file:///home/u/dir/");
    EXPECT_EQ(contents()[1].data.value(plainTextType), "dir");
}

TEST_F(PasteboardWriterTest, NothingToWriteLeavesThePasteboardAlone)
{
    m_pasteboard.setClipboardText("keep me");
    const QList<Item> before = contents();
    const std::int64_t count = m_pasteboard.changeCount();

    Clip noText = clipOf(ClipKind::text);
    EXPECT_EQ(writeFailure(noText, {}), WriteErrorKind::nothingToWrite);

    Clip noFiles = clipOf(ClipKind::file);
    EXPECT_EQ(writeFailure(noFiles, {}), WriteErrorKind::nothingToWrite);
    ClipStructuredPayload payload;
    // A list whose entries are all unusable ends like a missing list.
    payload.fileURLs = QStringList({ "not a url", "" });
    noFiles.structuredJSON = payloadJSON(payload);
    EXPECT_EQ(writeFailure(noFiles, {}), WriteErrorKind::nothingToWrite);

    ClipAsset thumbnail;
    thumbnail.role = ClipAsset::Role::thumbnail;
    thumbnail.relativePath = "media/thumbs/aa/x.jpg";
    ClipAsset derived = thumbnail;
    derived.role = ClipAsset::Role::derived;
    // Assets in other roles do not stand in for the original, so a thumbnail and a derived picture
    // fail in the same way as no assets at all.
    EXPECT_EQ(
        writeFailure(clipOf(ClipKind::image), { thumbnail, derived }), WriteErrorKind::missingOriginalAsset);
    EXPECT_EQ(writeFailure(clipOf(ClipKind::mixed), {}), WriteErrorKind::missingOriginalAsset);

    // These hold after the failures above because the writer finds out that it has nothing to
    // write before it touches the pasteboard.
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(m_pasteboard.changeCount(), count);
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(PasteboardWriterTest, StoredPictureFileErrorsPropagateUntouched)
{
    m_pasteboard.setClipboardText("keep me");
    const std::int64_t count = m_pasteboard.changeCount();
    ClipAsset missing;
    missing.role = ClipAsset::Role::original;
    missing.mimeType = "image/png";
    missing.relativePath = "media/originals/ab/gone.png";
    // The store's own exceptions come through without being turned into a WriteError: FileError
    // for a file that is gone, AssetError for the path below that climbs out of the store. The
    // picture is read before the pasteboard is changed, so the old content survives both.
    EXPECT_THROW(m_writer.write(clipOf(ClipKind::image), { missing }, PasteboardWriter::ImageText::none()),
        AssetStore::FileError);
    missing.relativePath = "media/../../etc/passwd";
    EXPECT_THROW(m_writer.write(clipOf(ClipKind::image), { missing }, PasteboardWriter::ImageText::none()),
        AssetStore::AssetError);
    EXPECT_EQ(m_pasteboard.changeCount(), count);
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(PasteboardWriterTest, StoredPictureTypeAndTextChoice)
{
    const QByteArray jpeg = pictureBytes("jpeg");
    const ClipAsset original = storedOriginal(jpeg, "jpg", "image/jpeg");
    ClipAsset thumbnail = original;
    thumbnail.role = ClipAsset::Role::thumbnail;

    Clip mixed = clipOf(ClipKind::mixed);
    mixed.textContent = "the caption";
    m_writer.write(mixed, { thumbnail, original }, PasteboardWriter::ImageText::stored());
    expectOwnWrite(m_pasteboard.changeCount());
    ASSERT_EQ(contents().size(), 2);
    EXPECT_EQ(contents()[0].data.value(plainTextType), "the caption");
    EXPECT_EQ(contents()[1].data.value(jpegType), jpeg);

    Clip image = clipOf(ClipKind::image);
    image.textContent = "ignored";
    // Asking for the stored text has an effect for a mixed clip but not for an image clip, whose
    // text is left out. Replacement text, further down, applies to both kinds, and an empty
    // replacement drops the text of a mixed clip.
    m_writer.write(image, { original }, PasteboardWriter::ImageText::stored());
    ASSERT_EQ(contents().size(), 1);
    EXPECT_EQ(contents()[0].types.first(), jpegType);

    m_writer.write(mixed, { original }, PasteboardWriter::ImageText::replaced(""));
    EXPECT_EQ(contents().size(), 1);
    m_writer.write(image, { original }, PasteboardWriter::ImageText::replaced("other words"));
    ASSERT_EQ(contents().size(), 2);
    EXPECT_EQ(contents()[0].data.value(plainTextType), "other words");
    m_writer.write(mixed, { original }, PasteboardWriter::ImageText::none());
    EXPECT_EQ(contents().size(), 1);

    // The payload's original type wins over the asset's MIME type.
    ClipStructuredPayload payload;
    payload.originalTypeIdentifier = heicType;
    image.structuredJSON = payloadJSON(payload);
    m_writer.write(image, { original }, PasteboardWriter::ImageText::none());
    EXPECT_EQ(contents()[0].types.first(), heicType);
}

// The comparison is case-sensitive, and whatever is not one of the four known types, the empty
// string included, falls back to PNG.
TEST_F(PasteboardWriterTest, TypeIdentifierOfMIMETypeIsExact)
{
    const std::pair<QString, QString> cases[] = {
        { "image/png", pngType },
        { "image/jpeg", jpegType },
        { "image/heic", heicType },
        { "image/tiff", tiffType },
        { "IMAGE/JPEG", pngType },
        { "image/gif", pngType },
        { "", pngType },
    };
    for (const auto& [mime, type] : cases) {
        EXPECT_EQ(PasteboardWriter::typeIdentifier(mime), type) << mime.toStdString();
    }
}

TEST_F(PasteboardWriterTest, MarkerIsTheSharedOwnMarkerType)
{
    EXPECT_EQ(PasteboardPrivacyMarkers::selfWrite(), marker);
}

} // namespace
} // namespace plim
