/*
 * Turns text, pictures and stored clips into pasteboard items and puts them there in place of the
 * old content. The static builders only compose items; every path with content ends in writeItems,
 * which tags, clears, writes and reports, while an empty content goes through clear. For a stored
 * clip, the checks that throw and the reading of the asset come before writeItems, so the old
 * content is still there when they fail.
 */
#include "clipboard/PasteboardWriter.h"

#include "clipboard/PictureCodec.h"
#include "clipboard/SupportedPasteboardType.h"
#include "clipboard/UrlText.h"
#include "platform/Pasteboard.h"
#include "security/PasteboardPrivacyMarkers.h"
#include "storage/AssetStore.h"

#include <QUrl>

namespace plim {

namespace {

// Opens the block that richHTML closes. The pre-wrap style keeps line breaks and runs of spaces,
// so the text needs no break elements; the declared charset matches the toUtf8 in richItem.
const QLatin1StringView htmlPrefix("<meta charset=\"utf-8\"><div style=\"white-space: pre-wrap\">");

QString escapedHTML(const QString& text)
{
    QString escaped = text;
    // The ampersand goes first: after the others it would escape their entities again, and "<"
    // would end as "&amp;lt;". Quotes can stay, since the text lands in element content and not in
    // an attribute.
    escaped.replace(u'&', QLatin1StringView("&amp;"));
    escaped.replace(u'<', QLatin1StringView("&lt;"));
    escaped.replace(u'>', QLatin1StringView("&gt;"));
    return escaped;
}

// The bytes and MIME type embedded in HTML: JPEG and PNG as they are, anything else converted
// to PNG, or, when that fails, the bytes as they are under the PNG label.
std::pair<QByteArray, QLatin1StringView> embeddedPicture(const PasteboardWriter::Picture& picture)
{
    if (picture.typeIdentifier == SupportedPasteboardType::jpeg) {
        return { picture.bytes, QLatin1StringView("image/jpeg") };
    }
    const QLatin1StringView png("image/png");
    if (picture.typeIdentifier == SupportedPasteboardType::png) {
        return { picture.bytes, png };
    }
    if (const std::optional<QImage> image = PictureCodec::decode(picture.bytes)) {
        if (const std::optional<QByteArray> converted = PictureCodec::encode(*image, "png")) {
            return { *converted, png };
        }
    }
    return { picture.bytes, png };
}

} // namespace

PasteboardWriter::WriteError::WriteError(WriteErrorKind kind)
    : Error(QStringLiteral("Pasteboard write failed: %1").arg(toRaw(kind)))
    , m_kind(kind)
{
}

PasteboardWriter::PasteboardWriter(Pasteboard& pasteboard, const AssetStore& assetStore)
    : m_pasteboard(pasteboard)
    , m_assetStore(assetStore)
{
}

void PasteboardWriter::report(std::int64_t changeCount) const
{
    // Without a handler the change goes unannounced; calling an empty std::function would throw.
    if (m_onSelfWrite) {
        m_onSelfWrite(changeCount);
    }
}

std::int64_t PasteboardWriter::writeItems(QList<PasteboardItem> items)
{
    // Takes the list by value, so the marker goes into this copy and not the caller's items.
    // first() needs a non-empty list.
    if (!items.isEmpty()) {
        items.first().setData(PasteboardPrivacyMarkers::selfWrite(), QByteArray());
    }
    m_pasteboard.clearContents();
    // Set before report, so a handler that asks lastWriteRefused hears about this write and not
    // the one before.
    m_lastWriteRefused = !m_pasteboard.writeObjects(items);
    // Read only after both steps, so the count reported is the one the pasteboard stands at once
    // the content is in place.
    const std::int64_t changeCount = m_pasteboard.changeCount();
    report(changeCount);
    return changeCount;
}

std::int64_t PasteboardWriter::clear()
{
    // No item is left to carry the own marker type, so the reported count alone tells that this
    // change is ours.
    const std::int64_t changeCount = m_pasteboard.clearContents();
    m_lastWriteRefused = false;
    report(changeCount);
    return changeCount;
}

std::int64_t PasteboardWriter::restore(QList<PasteboardItem> items)
{
    return items.isEmpty() ? clear() : writeItems(std::move(items));
}

std::int64_t PasteboardWriter::writeText(const QString& text)
{
    PasteboardItem item;
    item.setData(SupportedPasteboardType::plainText, text.toUtf8());
    return writeItems({ item });
}

std::int64_t PasteboardWriter::writeImage(const QByteArray& bytes, const QString& typeIdentifier)
{
    return writeItems({ imageItem(bytes, typeIdentifier) });
}

std::int64_t PasteboardWriter::writeImageWithText(
    const QByteArray& bytes, const QString& typeIdentifier, const std::optional<QString>& text)
{
    return writeItems(imageItems(bytes, typeIdentifier, text));
}

std::int64_t PasteboardWriter::writeRichText(const QString& text)
{
    return writeItems({ richItem(text, std::nullopt) });
}

QString PasteboardWriter::typeIdentifier(const QString& mimeType)
{
    if (mimeType == QLatin1StringView("image/jpeg")) {
        return SupportedPasteboardType::jpeg;
    }
    if (mimeType == QLatin1StringView("image/heic")) {
        return SupportedPasteboardType::heic;
    }
    // PNG needs no branch: it shares the last return with whatever is not matched.
    if (mimeType == QLatin1StringView("image/tiff")) {
        return SupportedPasteboardType::tiff;
    }
    return SupportedPasteboardType::png;
}

QString PasteboardWriter::richHTML(const QString& text, const std::optional<Picture>& picture)
{
    // The block is closed before the picture is added, so the picture follows the text.
    QString html = htmlPrefix + escapedHTML(text) + QLatin1StringView("</div>");
    if (picture) {
        const auto [bytes, mimeType] = embeddedPicture(*picture);
        // Base64 holds neither quotes nor characters beyond ASCII, so it cannot end the attribute
        // and fromLatin1 loses nothing. It grows the data by a third: 3 MB of picture become 4
        // million characters.
        html += QLatin1StringView("<img src=\"data:") + mimeType + QLatin1StringView(";base64,")
            + QString::fromLatin1(bytes.toBase64()) + QLatin1StringView("\">");
    }
    return html;
}

PasteboardItem PasteboardWriter::richItem(const QString& text, const std::optional<Picture>& picture)
{
    PasteboardItem item;
    // The plain text goes in unescaped, for programs that do not take HTML.
    item.setData(SupportedPasteboardType::plainText, text.toUtf8());
    item.setData(SupportedPasteboardType::html, richHTML(text, picture).toUtf8());
    return item;
}

PasteboardItem PasteboardWriter::imageItem(const QByteArray& bytes, const QString& typeIdentifier)
{
    PasteboardItem item;
    item.setData(typeIdentifier, bytes);
    // A TIFF already has this type: setting it again would put re-encoded bytes in place of the
    // original ones. When decoding or encoding fails, the item simply keeps its one
    // representation.
    if (typeIdentifier != SupportedPasteboardType::tiff) {
        if (const std::optional<QImage> image = PictureCodec::decode(bytes)) {
            if (const std::optional<QByteArray> tiff = PictureCodec::encode(*image, "tiff")) {
                item.setData(SupportedPasteboardType::tiff, *tiff);
            }
        }
    }
    return item;
}

QList<PasteboardItem> PasteboardWriter::imageItems(
    const QByteArray& bytes, const QString& typeIdentifier, const std::optional<QString>& text)
{
    PasteboardItem image = imageItem(bytes, typeIdentifier);
    // The picture then travels twice, embedded in the rich item's HTML and as an item of its own.
    if (text && !text->isEmpty()) {
        return { richItem(*text, Picture { bytes, typeIdentifier }), image };
    }
    return { image };
}

void PasteboardWriter::write(const Clip& clip, const QList<ClipAsset>& assets, const ImageText& imageText)
{
    const std::optional<ClipStructuredPayload> payload = clip.structured();

    switch (clip.kind) {
    case ClipKind::text: {
        // Only an absent text throws; one that is present but empty is written.
        if (!clip.textContent) {
            throw WriteError(WriteErrorKind::nothingToWrite);
        }
        PasteboardItem item;
        item.setData(SupportedPasteboardType::plainText, clip.textContent->toUtf8());
        if (payload && payload->html) {
            item.setData(SupportedPasteboardType::html, payload->html->toUtf8());
        }
        writeItems({ item });
        return;
    }
    case ClipKind::url: {
        // With source U and text T, the URL type gets U and the plain text T; with U alone or T
        // alone, both types get the one there is.
        const QString urlText = clip.sourceURL.value_or(clip.textContent.value_or(QString()));
        PasteboardItem item;
        item.setData(SupportedPasteboardType::url, urlText.toUtf8());
        item.setData(SupportedPasteboardType::plainText, clip.textContent.value_or(urlText).toUtf8());
        writeItems({ item });
        return;
    }
    case ClipKind::file: {
        QList<PasteboardItem> items;
        const QStringList strings = payload && payload->fileURLs ? *payload->fileURLs : QStringList();
        for (const QString& string : strings) {
            const std::optional<QUrl> url = parseURL(string);
            // A string that does not parse is left out without failing the rest: of three with one
            // bad, two items are written. Only when none remains does the write throw.
            if (!url) {
                continue;
            }
            PasteboardItem item;
            item.setData(SupportedPasteboardType::fileURL, absoluteString(*url).toUtf8());
            item.setData(SupportedPasteboardType::plainText, lastPathComponent(*url).toUtf8());
            items.append(item);
        }
        if (items.isEmpty()) {
            throw WriteError(WriteErrorKind::nothingToWrite);
        }
        writeItems(items);
        return;
    }
    case ClipKind::image:
    case ClipKind::mixed: {
        const ClipAsset* original = nullptr;
        for (const ClipAsset& asset : assets) {
            // The first asset in the original role wins; later ones are not looked at.
            if (asset.role == ClipAsset::Role::original) {
                original = &asset;
                break;
            }
        }
        if (!original) {
            throw WriteError(WriteErrorKind::missingOriginalAsset);
        }
        const QByteArray bytes = m_assetStore.data(original->relativePath);
        // The type stored with the clip goes first, since typeIdentifier knows just four types and
        // would label any other picture as PNG.
        const QString type = payload && payload->originalTypeIdentifier ? *payload->originalTypeIdentifier
                                                                        : typeIdentifier(original->mimeType);
        std::optional<QString> text;
        switch (imageText.kind) {
        case ImageText::Kind::replaced:
            // Applies to image and mixed clips alike; an empty replacement gives the picture
            // alone, as imageItems drops empty text.
            text = imageText.text;
            break;
        case ImageText::Kind::stored:
            // For an image clip the text stays unset, so a text it may hold is not written.
            if (clip.kind == ClipKind::mixed) {
                text = clip.textContent;
            }
            break;
        case ImageText::Kind::none:
            break;
        }
        writeItems(imageItems(bytes, type, text));
        return;
    }
    }
}

} // namespace plim
