/*
 * Checks how a pasteboard snapshot becomes one clip: its kind, text, link, HTML, files, picture,
 * content hash and list of types. Each test builds a snapshot from items, runs it through a
 * decoder and compares the fields, or catches the error that says why no clip came out. Expected
 * hashes are worked out here from the exact bytes that should go in, so the tests also fix the
 * form of the hash, by which equal content gets equal hashes. The later tests cover the limits on
 * text, HTML and type names.
 */
#include "clipboard/RepresentationDecoder.h"

#include "ClipboardTestSupport.h"
#include "SnapshotBuilder.h"

#include <QCryptographicHash>
#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace plim {
namespace {

using namespace plim::test;
using DecodeErrorKind = RepresentationDecoder::DecodeErrorKind;

// Lower-case hex, as the decoder gives it. The tests write out the bytes to be hashed, so a change
// in what goes into the hash shows up as a failure.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The kind of a DecodeError, or nullopt when decoding succeeds. The decoder is passed in because
// some tests build one with smaller limits.
std::optional<DecodeErrorKind> failureOf(
    const RepresentationDecoder& decoder, const PasteboardSnapshot& snapshot)
{
    try {
        decoder.decode(snapshot);
    } catch (const RepresentationDecoder::DecodeError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// One row of the table below: the items of a snapshot and what the decoder should make of them.
struct TextCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    QList<PasteboardSnapshot::Item> items;
    ClipKind kind;
    std::optional<QString> text;
    std::optional<QString> url;
    // The bytes that go into the hash, not the hash itself: "text:" or "url:" followed by the
    // trimmed text or the link.
    QByteArray hashed;
};

class TextAndLinks : public ::testing::TestWithParam<TextCase> { };

TEST_P(TextAndLinks, DecideKindURLAndHash)
{
    const TextCase& c = GetParam();
    const RepresentationDecoder::DecodedClip clip = RepresentationDecoder().decode(snapshotOf(c.items));
    EXPECT_EQ(clip.kind, c.kind);
    EXPECT_EQ(clip.text, c.text);
    // Compared in encoded form, so that a percent-encoded link has to match character by
    // character.
    EXPECT_EQ(
        clip.url ? std::optional<QString>(clip.url->toString(QUrl::FullyEncoded)) : std::nullopt, c.url);
    EXPECT_EQ(clip.contentHash, sha256Hex(c.hashed));
    EXPECT_FALSE(clip.image);
}

// Text is kept as it came but hashed trimmed: "  two words " and "two words" share the hash of
// "text:two words". A text becomes a link by itself if it is an http or https URL with a host.
// With a URL type beside it, a single word gives a link clip, while text with a break in it stays
// text and just carries the URL. The last row's text ends in 0xC3, which opens a two-byte UTF-8
// sequence that never completes, so the next item's text is taken.
INSTANTIATE_TEST_SUITE_P(Table, TextAndLinks,
    ::testing::Values(
        TextCase { "textKeepsItsSpaces", { snapshotItem({ { plainTextType, "  two words \n" } }) },
            ClipKind::text, QString("  two words \n"), std::nullopt, "text:two words" },
        TextCase { "singleLinkIsURL", { snapshotItem({ { plainTextType, " https://example.com/a?b=1 " } }) },
            ClipKind::url, QString(" https://example.com/a?b=1 "), QString("https://example.com/a?b=1"),
            "url:https://example.com/a?b=1" },
        TextCase { "bareHostIsText", { snapshotItem({ { plainTextType, "example.com" } }) }, ClipKind::text,
            QString("example.com"), std::nullopt, "text:example.com" },
        TextCase { "otherSchemeInTextIsText", { snapshotItem({ { plainTextType, "ftp://example.com/x" } }) },
            ClipKind::text, QString("ftp://example.com/x"), std::nullopt, "text:ftp://example.com/x" },
        TextCase { "httpWithoutHostIsText", { snapshotItem({ { plainTextType, "http:relative" } }) },
            ClipKind::text, QString("http:relative"), std::nullopt, "text:http:relative" },
        TextCase { "oneWordWithURLType",
            { snapshotItem({ { plainTextType, "word" }, { urlType, "https://example.org/page" } }) },
            ClipKind::url, QString("word"), QString("https://example.org/page"),
            "url:https://example.org/page" },
        TextCase { "twoWordsWithURLTypeStayText",
            { snapshotItem({ { plainTextType, "two words" }, { urlType, "https://example.org/" } }) },
            ClipKind::text, QString("two words"), QString("https://example.org/"), "text:two words" },
        TextCase { "unparsableURLTypeFallsBackToTheText",
            { snapshotItem({ { urlType, "not a url" }, { plainTextType, "http://example.net" } }) },
            ClipKind::url, QString("http://example.net"), QString("http://example.net"),
            "url:http://example.net" },
        TextCase { "urlTypeMayHaveAnyScheme",
            { snapshotItem({ { urlType, "  mailto:someone@example.com\n" } }) }, ClipKind::url, std::nullopt,
            QString("mailto:someone@example.com"), "url:mailto:someone@example.com" },
        TextCase { "lineSeparatorCountsAsABreak",
            { snapshotItem(
                { { plainTextType, QString("a\u2028b").toUtf8() }, { urlType, "https://x.org/" } }) },
            ClipKind::text, QString("a\u2028b"), QString("https://x.org/"),
            QString("text:a\u2028b").toUtf8() },
        TextCase { "onlyTheFirstItemsTextCounts",
            { snapshotItem({ { plainTextType, "first" } }), snapshotItem({ { plainTextType, "second" } }) },
            ClipKind::text, QString("first"), std::nullopt, "text:first" },
        TextCase { "invalidUTF8TextIsSkippedForALaterItem",
            { snapshotItem({ { plainTextType, QByteArray("caf\xC3", 4) } }),
                snapshotItem({ { plainTextType, "ok" } }) },
            ClipKind::text, QString("ok"), std::nullopt, "text:ok" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepresentationDecoder, NothingUsableIsUnsupported)
{
    const RepresentationDecoder decoder;
    // In order: no items, HTML with no text beside it, text of nothing but white space (the
    // no-break space counts), bytes that are not UTF-8, a blank URL, a file URL type holding a web
    // address, and a type the decoder does not know.
    const QList<QList<PasteboardSnapshot::Item>> cases = {
        {},
        { snapshotItem({ { htmlType, "<b>only html</b>" } }) },
        { snapshotItem({ { plainTextType, " \n\t\u00a0" } }) },
        { snapshotItem({ { plainTextType, QByteArray("\xFF\xFE", 2) } }) },
        { snapshotItem({ { urlType, "   " } }) },
        { snapshotItem({ { fileURLType, "https://example.com/not-a-file" } }) },
        { snapshotItem({ { "com.example.private", "x" } }) },
    };
    for (const auto& items : cases) {
        EXPECT_EQ(failureOf(decoder, snapshotOf(items)), DecodeErrorKind::unsupported);
    }
}

TEST(RepresentationDecoder, TextLimitCountsUserPerceivedCharactersAndRejectsTheWholeClip)
{
    // The first limit is for text, the second for HTML.
    const RepresentationDecoder decoder(5, 100);
    const QByteArray png = pictureBytes("png");
    // Five characters: "e" with a combining accent and a family emoji count once each.
    const QString five = QString::fromUtf8("ab") + QString("e\u0301")
        + QString::fromUtf8("c\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");
    // QString counts UTF-16 units, and these five characters take ten: a, b, e and its accent, c,
    // and five for the emoji pair with its joiner. A limit on size() would refuse this text.
    ASSERT_GT(five.size(), 5);
    const RepresentationDecoder::DecodedClip fits = decoder.decode(
        snapshotOf({ snapshotItem({ { pngType, png }, { plainTextType, five.toUtf8() } }) }));
    EXPECT_EQ(fits.kind, ClipKind::mixed);

    // Six characters are one too many, and the picture beside them does not save the clip. The
    // same goes for a file: the decoder gives up the whole clip instead of dropping or shortening
    // the text.
    EXPECT_EQ(
        failureOf(decoder, snapshotOf({ snapshotItem({ { pngType, png }, { plainTextType, "abcdef" } }) })),
        DecodeErrorKind::tooLarge);
    EXPECT_EQ(
        failureOf(decoder,
            snapshotOf({ snapshotItem({ { fileURLType, "file:///tmp/a" }, { plainTextType, "abcdef" } }) })),
        DecodeErrorKind::tooLarge);
}

TEST(RepresentationDecoder, DefaultTextLimitIsAMillionCharacters)
{
    const RepresentationDecoder decoder;
    const QByteArray exactly(1'000'000, 'x');
    // The limit itself is allowed: 1,000,000 characters pass, and one more is too large.
    EXPECT_EQ(
        decoder.decode(snapshotOf({ snapshotItem({ { plainTextType, exactly } }) })).kind, ClipKind::text);
    EXPECT_EQ(failureOf(decoder, snapshotOf({ snapshotItem({ { plainTextType, exactly + "y" } }) })),
        DecodeErrorKind::tooLarge);
}

TEST(RepresentationDecoder, HTMLOverItsLimitIsLeftOutAndALaterItemMaySupplyIt)
{
    const RepresentationDecoder decoder;
    const QByteArray exactly(262'144, 'h');
    const RepresentationDecoder::DecodedClip kept
        = decoder.decode(snapshotOf({ snapshotItem({ { htmlType, exactly }, { plainTextType, "t" } }) }));
    EXPECT_EQ(kept.html, QString::fromLatin1(exactly));

    // Unlike text, HTML that is too long does not fail the clip. The first item's 262,145
    // characters are passed over and the second item's HTML is used, although the text still comes
    // from the first.
    const RepresentationDecoder::DecodedClip dropped = decoder.decode(snapshotOf({
        snapshotItem({ { htmlType, exactly + "h" }, { plainTextType, "t" } }),
        snapshotItem({ { htmlType, "<i>later</i>" } }),
    }));
    EXPECT_EQ(dropped.kind, ClipKind::text);
    EXPECT_EQ(dropped.html, QString("<i>later</i>"));

    // 0xC0 cannot occur in UTF-8, so this HTML is left out and the clip keeps its text.
    const RepresentationDecoder::DecodedClip invalid = decoder.decode(
        snapshotOf({ snapshotItem({ { htmlType, QByteArray("<b>\xC0</b>", 8) }, { plainTextType, "t" } }) }));
    EXPECT_EQ(invalid.html, std::nullopt);
}

TEST(RepresentationDecoder, FilesWinOverPicturesAndKeepItemOrder)
{
    const QByteArray icon = pictureBytes("png");
    const RepresentationDecoder::DecodedClip clip = RepresentationDecoder().decode(snapshotOf({
        snapshotItem({ { fileURLType, "file:///home/u/Report%20Q1.pdf" }, { pngType, icon },
            { plainTextType, "Report Q1.pdf" } }),
        snapshotItem({ { fileURLType, "file:///home/u/b.txt" } }),
        snapshotItem({ { fileURLType, QByteArray("file:///bad\xFF", 12) } }),
        snapshotItem({ { fileURLType, "https://example.com/x" } }),
    }));
    // The picture in the first item does not make this a mixed clip: with a file URL present, the
    // image stays empty.
    EXPECT_EQ(clip.kind, ClipKind::file);
    EXPECT_FALSE(clip.image);
    // Two of the four items count: the third URL is not valid UTF-8 and the fourth has another
    // scheme. Neither makes the decoding fail.
    ASSERT_EQ(clip.fileURLs.size(), 2);
    EXPECT_EQ(clip.fileURLs[0].toLocalFile(), "/home/u/Report Q1.pdf");
    // The encoded URLs are joined with newlines in item order, so the same files copied in another
    // order give another hash.
    EXPECT_EQ(clip.contentHash, sha256Hex("file:file:///home/u/Report%20Q1.pdf\nfile:///home/u/b.txt"));
    EXPECT_EQ(clip.text, QString("Report Q1.pdf"));
}

TEST(RepresentationDecoder, PicturePreferenceAndHash)
{
    const QByteArray png = pictureBytes("png");
    const QByteArray jpeg = pictureBytes("jpeg");
    const QByteArray heic = "not really heic";

    const RepresentationDecoder::DecodedClip image = RepresentationDecoder().decode(
        snapshotOf({ snapshotItem({ { jpegType, jpeg }, { heicType, heic } }) }));
    EXPECT_EQ(image.kind, ClipKind::image);
    ASSERT_TRUE(image.image);
    // HEIC is chosen although JPEG is listed first, so the decoder's own preference decides within
    // an item. The bytes are not checked: words that are no picture are kept as they came.
    EXPECT_EQ(image.image->typeIdentifier, heicType);
    EXPECT_EQ(image.image->data, heic);
    EXPECT_EQ(image.image->fileExtension, "heic");
    // A picture's hash is over its bare bytes, without a prefix like those for text, links and
    // files.
    EXPECT_EQ(image.contentHash, sha256Hex(heic));

    // Only the first item with a picture gives it.
    const RepresentationDecoder::DecodedClip mixed = RepresentationDecoder().decode(snapshotOf({
        snapshotItem({ { plainTextType, "  caption " } }),
        snapshotItem({ { jpegType, jpeg } }),
        snapshotItem({ { pngType, png } }),
    }));
    EXPECT_EQ(mixed.kind, ClipKind::mixed);
    EXPECT_EQ(mixed.image->typeIdentifier, jpegType);
    EXPECT_EQ(mixed.image->fileExtension, "jpg");
    EXPECT_EQ(mixed.image->mimeType, "image/jpeg");
    // The trimmed caption follows the picture's bytes directly, so the same picture with another
    // caption is a different clip.
    EXPECT_EQ(mixed.contentHash, sha256Hex(jpeg + "caption"));
}

TEST(RepresentationDecoder, TIFFBecomesPNGWhenItConverts)
{
    // Qt reads TIFF through a plugin that may not be installed, and then there is no way to make
    // the test picture.
    if (!tiffAvailable()) {
        GTEST_SKIP() << "no TIFF support in this Qt (qt6-image-formats-plugins)";
    }
    const QByteArray tiff = pictureBytes("tiff", 5, 4, Qt::blue);
    const RepresentationDecoder::DecodedClip clip = RepresentationDecoder().decode(
        snapshotOf({ snapshotItem({ { tiffType, tiff }, { plainTextType, " caption\n" } }) }));
    EXPECT_EQ(clip.kind, ClipKind::mixed);
    ASSERT_TRUE(clip.image);
    EXPECT_EQ(clip.image->typeIdentifier, pngType);
    EXPECT_EQ(clip.image->fileExtension, "png");
    EXPECT_EQ(clip.image->mimeType, "image/png");
    const QImage decoded = QImage::fromData(clip.image->data, "png");
    EXPECT_EQ(decoded.size(), QSize(5, 4));
    // The colour is checked as well as the size, since a blank picture of 5 by 4 would pass on
    // size alone.
    EXPECT_EQ(decoded.pixelColor(2, 2), QColor(Qt::blue));
    // The hash covers the converted PNG, the bytes the clip keeps, and not the TIFF that was on
    // the pasteboard.
    EXPECT_EQ(clip.contentHash, sha256Hex(clip.image->data + "caption"));
}

TEST(RepresentationDecoder, ATIFFThatCannotBeConvertedIsKeptAsItCame)
{
    // Truncated, a header that claims more pixels than the history ever decodes, no picture at
    // all, and a picture of another format (a cut-off JPEG would decode as a grey guess): all
    // stay TIFF, unconverted.
    QList<QByteArray> cases = { QByteArray("II*\0garbage", 11), pngHeaderClaiming(100'000, 100'000),
        pictureBytes("jpeg", 300, 200) };
    // The last entry at this point is the whole JPEG, so this adds its first half. It has to come
    // before the TIFF below, which would otherwise be the one cut.
    cases.append(cases.last().left(cases.last().size() / 2));
    if (tiffAvailable()) {
        cases.append(pictureBytes("tiff", 64, 64).left(40));
    }
    for (const QByteArray& bytes : cases) {
        const RepresentationDecoder::DecodedClip clip
            = RepresentationDecoder().decode(snapshotOf({ snapshotItem({ { tiffType, bytes } }) }));
        ASSERT_TRUE(clip.image);
        EXPECT_EQ(clip.image->typeIdentifier, tiffType);
        // The failed conversion costs nothing but the conversion: data, type and extension stay
        // those of a TIFF.
        EXPECT_EQ(clip.image->data, bytes);
        EXPECT_EQ(clip.image->fileExtension, "tiff");
    }
}

TEST(RepresentationDecoder, PasteboardTypesAreEveryAdvertisedTypeOnceSorted)
{
    const RepresentationDecoder::DecodedClip clip = RepresentationDecoder().decode(snapshotOf({
        snapshotItem({ { plainTextType, "x" } }, { "com.example.b", "Z.upper" }),
        snapshotItem({ { plainTextType, "y" } }, { "com.example.b", "app.plim.Plim.self-write" }),
    }));
    // Types from all the items are merged, so "com.example.b", listed by both, appears once. The
    // order is by character code, which puts the capital Z before the small letters.
    EXPECT_EQ(clip.pasteboardTypes,
        QStringList({ "Z.upper", "app.plim.Plim.self-write", "com.example.b", "public.utf8-plain-text" }));
}

// An owner may list any number of types, of any length: the clip keeps a bounded list, and the
// types it was read from are in it whatever comes before them.
TEST(RepresentationDecoder, PasteboardTypesKeptAreBoundedInNumberAndLength)
{
    const qsizetype most = RepresentationDecoder::maxPasteboardTypes;
    const qsizetype longest = RepresentationDecoder::maxPasteboardTypeLength;
    PasteboardSnapshot::Item many;
    // Zero-padded numbers make the names equal in length and different from each other, so merging
    // duplicates cannot shorten the list.
    for (int i = 0; i < 16'000; ++i) {
        many.advertisedTypes.append(QStringLiteral("application/x-owner-type-%1").arg(i, 5, 10, QLatin1Char('0')));
    }
    // Added last, and it also sorts after the names above, so cutting the list at the limit,
    // sorted or not, could lose the type that the text was read from.
    many.advertisedTypes.append(plainTextType);
    many.data.insert(plainTextType, "thirteen char");

    // One name of exactly the greatest length and one a character longer: the first must be kept,
    // the second dropped whole and not cut short.
    const QString atTheLimit(longest, u'a');
    const QString overTheLimit(longest + 1, u'b');
    struct Case {
        const char* name;
        PasteboardSnapshot::Item item;
        QStringList expected; // empty: only the bounds are checked
    };
    const Case cases[] {
        { "thousands of types", many, {} },
        { "names over the longest", snapshotItem({ { plainTextType, "x" } }, { overTheLimit, atTheLimit }),
            QStringList({ atTheLimit, plainTextType }) },
    };
    for (const Case& c : cases) {
        const QStringList kept = RepresentationDecoder().decode(snapshotOf({ c.item })).pasteboardTypes;
        EXPECT_LE(kept.size(), most) << c.name;
        EXPECT_TRUE(kept.contains(plainTextType)) << c.name;
        EXPECT_TRUE(std::is_sorted(kept.cbegin(), kept.cend())) << c.name;
        EXPECT_LE(kept.join(QString()).size(), most * longest) << c.name;
        // The expected list is compared just for the row that gives one; which of the thousands of
        // types are kept is left open.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(kept, c.expected) << c.name;
        }
    }
}

} // namespace
} // namespace plim
