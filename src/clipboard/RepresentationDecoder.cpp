/*
 * Reduces a snapshot of several items, each with several representations, to one clip. decode
 * first gathers raw candidates from the items, then checks the text length, settles the link and
 * picks the kind; the picture is converted only at that point, since a clip with files drops it.
 * The type list and the content hash come last, because the hash depends on the kind and on the
 * values settled before. Invalid UTF-8 counts as an absent representation, and DecodeError is
 * thrown only for overlong text or when nothing usable remains.
 */
#include "clipboard/RepresentationDecoder.h"

#include "clipboard/PictureCodec.h"
#include "clipboard/SupportedPasteboardType.h"
#include "clipboard/UrlText.h"
#include "model/TextHelpers.h"
#include "storage/AssetStore.h"

#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace plim {

namespace {

// The bytes as UTF-8 text; none when they are not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

bool containsWhiteSpace(const QString& text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if (isWhiteSpace(scalar)) {
            return true;
        }
    }
    return false;
}

bool exceedsCharacters(const QString& text, qsizetype limit)
{
    // A user-perceived character takes at least one UTF-16 unit, so a short text needs no count.
    return text.size() > limit && graphemeCount(text) > limit;
}

// A TIFF picture is kept as PNG when it converts; any other picture as it came. Only bytes that
// really are TIFF are converted: some decoders fill in what a cut-off file lacks, and the
// clip would then keep that guess instead of the bytes it was given.
RepresentationDecoder::DecodedClip::Image pictureOf(const QString& type, const QByteArray& bytes)
{
    if (type == SupportedPasteboardType::tiff) {
        if (const std::optional<QImage> image = PictureCodec::decode(bytes, "tiff")) {
            if (const std::optional<QByteArray> png = PictureCodec::encode(*image, "png")) {
                return { *png, SupportedPasteboardType::png,
                    SupportedPasteboardType::fileExtension(SupportedPasteboardType::png),
                    SupportedPasteboardType::mimeType(SupportedPasteboardType::png) };
            }
        }
    }
    // Also reached for a TIFF that fails to decode or encode, so type, extension and MIME type
    // still describe the bytes kept.
    return { bytes, type, SupportedPasteboardType::fileExtension(type),
        SupportedPasteboardType::mimeType(type) };
}

} // namespace

RepresentationDecoder::DecodeError::DecodeError(DecodeErrorKind kind)
    : Error(QStringLiteral("Representation could not be decoded: %1").arg(toRaw(kind)))
    , m_kind(kind)
{
}

std::optional<QUrl> RepresentationDecoder::detectURL(const QString& text)
{
    if (containsWhiteSpace(text)) {
        return std::nullopt;
    }
    std::optional<QUrl> url = parseURL(text);
    if (!url) {
        return std::nullopt;
    }
    const QString scheme = url->scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url->host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// The prefixes keep kinds apart: the same address hashes differently as text and as a link. Files
// hash their addresses in item order, so another order gives another hash. Of a picture only the
// bytes count, not its type identifier.
QString RepresentationDecoder::contentHash(ClipKind kind, const std::optional<QString>& trimmedText,
    const std::optional<QUrl>& url, const QList<QUrl>& fileURLs,
    const std::optional<DecodedClip::Image>& image)
{
    const QByteArray text = trimmedText.value_or(QString()).toUtf8();
    QByteArray bytes;
    switch (kind) {
    case ClipKind::text:
        bytes = "text:" + text;
        break;
    case ClipKind::url:
        bytes = "url:" + (url ? absoluteString(*url).toUtf8() : text);
        break;
    case ClipKind::file: {
        QStringList strings;
        for (const QUrl& file : fileURLs) {
            strings.append(absoluteString(file));
        }
        bytes = "file:" + strings.join(u'\n').toUtf8();
        break;
    }
    case ClipKind::image:
        bytes = image ? image->data : QByteArray();
        break;
    case ClipKind::mixed:
        bytes = (image ? image->data : QByteArray()) + text;
        break;
    }
    return AssetStore::sha256Hex(bytes);
}

RepresentationDecoder::DecodedClip RepresentationDecoder::decode(const PasteboardSnapshot& snapshot) const
{
    std::optional<QString> text;
    std::optional<QString> urlString;
    std::optional<QString> html;
    // The first picture found; converted only once it is known that the clip keeps it.
    std::optional<std::pair<QString, QByteArray>> picture;
    QList<QUrl> fileURLs;
    QStringList allTypes;

    for (const PasteboardSnapshot::Item& item : snapshot.items) {
        allTypes.append(item.advertisedTypes);
        const auto& data = item.data;

        // Every item may add a file, while text, URL, HTML and picture each come from the first
        // item that offers a usable one.
        if (const auto found = data.constFind(SupportedPasteboardType::fileURL); found != data.cend()) {
            if (const std::optional<QString> string = utf8Text(*found)) {
                if (const std::optional<QUrl> url = parseURL(*string); url && url->isLocalFile()) {
                    fileURLs.append(*url);
                }
            }
        }
        // Text that is not valid UTF-8 leaves this unset, and a later item may fill it; an empty
        // but valid string sets it and ends the search.
        if (!text) {
            if (const auto found = data.constFind(SupportedPasteboardType::plainText); found != data.cend()) {
                text = utf8Text(*found);
            }
        }
        if (!urlString) {
            if (const auto found = data.constFind(SupportedPasteboardType::url); found != data.cend()) {
                urlString = utf8Text(*found);
            }
        }
        if (!html) {
            if (const auto found = data.constFind(SupportedPasteboardType::html);
                found != data.cend() && found->size() <= maxHTMLBytes) {
                html = utf8Text(*found);
            }
        }
        if (!picture) {
            for (const QString& type : SupportedPasteboardType::imageTypes) {
                if (const auto found = data.constFind(type); found != data.cend()) {
                    picture.emplace(type, *found);
                    break;
                }
            }
        }
    }

    // Measured before trimming, and enforced even if files or a picture would have made a clip.
    if (text && exceedsCharacters(*text, maxTextCharacters)) {
        throw DecodeError(DecodeErrorKind::tooLarge);
    }
    const std::optional<QString> trimmedText = text ? trimmedOrNil(*text) : std::nullopt;

    std::optional<QUrl> url;
    if (urlString) {
        if (const std::optional<QString> trimmed = trimmedOrNil(*urlString)) {
            url = parseURL(*trimmed);
        }
    }
    // Also reached when a URL was offered but did not parse. An offered URL may have any scheme;
    // one found in the text must be http or https with a host.
    if (!url && trimmedText) {
        url = detectURL(*trimmedText);
    }

    std::optional<DecodedClip::Image> image;
    ClipKind kind;
    // Files win over a picture, and a picture over a link; text and link stay in the clip whatever
    // the kind.
    if (!fileURLs.isEmpty()) {
        kind = ClipKind::file;
    } else if (picture) {
        image = pictureOf(picture->first, picture->second);
        kind = trimmedText ? ClipKind::mixed : ClipKind::image;
    } else if (!url) {
        if (!trimmedText) {
            throw DecodeError(DecodeErrorKind::unsupported);
        }
        kind = ClipKind::text;
    } else if (!trimmedText) {
        kind = ClipKind::url;
    } else {
        // A link offered beside a text with white space, such as "Read this", makes a text clip
        // that carries a link; beside "Docs" it makes a link clip.
        kind = containsWhiteSpace(*trimmedText) ? ClipKind::text : ClipKind::url;
    }

    QStringList keptTypes;
    QSet<QString> seen;
    const auto keep = [&](const QString& type) {
        if (keptTypes.size() < maxPasteboardTypes && type.size() <= maxPasteboardTypeLength
            && !seen.contains(type)) {
            seen.insert(type);
            keptTypes.append(type);
        }
    };
    // Types that were read go first, so that advertised names cannot push them out: with 3 of them
    // and 100 other acceptable names, 61 of the others are kept.
    for (const PasteboardSnapshot::Item& item : snapshot.items) {
        for (auto read = item.data.keyBegin(); read != item.data.keyEnd(); ++read) {
            keep(*read);
        }
    }
    for (const QString& type : allTypes) {
        if (keptTypes.size() == maxPasteboardTypes) {
            break;
        }
        keep(type);
    }
    // Sorted only after the cap, which goes by arrival; clips that kept the same types then
    // compare equal here.
    std::sort(keptTypes.begin(), keptTypes.end());

    DecodedClip clip;
    clip.kind = kind;
    clip.text = text;
    clip.url = url;
    clip.fileURLs = fileURLs;
    clip.html = html;
    clip.image = image;
    clip.pasteboardTypes = keptTypes;
    // Takes the trimmed text while the clip stores it untrimmed, so text copies that differ only
    // in what trimming removes get the same hash.
    clip.contentHash = contentHash(kind, trimmedText, url, fileURLs, image);
    return clip;
}

} // namespace plim
