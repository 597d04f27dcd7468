/*
 * Translates between pasteboard type identifiers and the targets of an X11 selection, in both
 * directions. For writing, merged() flattens a list of items into one set of MIME entries, naming
 * them through mimeType(). For reading, layout() turns the offered formats into items with the
 * help of typeIdentifier() and uriListEntries(), selectionTargets() lists what to ask the owner
 * for, and fromSelection() brings the reply into the pasteboard's encoding. The functions share
 * only constants, so none depends on an earlier call.
 */
#include "platform/linux/X11PasteboardTypes.h"

#include <QStringDecoder>
#include <QUrl>

#include <array>

namespace plim {

namespace {

const QString plainText = QStringLiteral("public.utf8-plain-text");
const QString html = QStringLiteral("public.html");
const QString url = QStringLiteral("public.url");
const QString fileURL = QStringLiteral("public.file-url");
const QString uriListMime = QStringLiteral("text/uri-list");
const QString plainMime = QStringLiteral("text/plain");
const QString utf8PlainMime = QStringLiteral("text/plain;charset=utf-8");

struct Pair {
    QLatin1StringView identifier;
    QLatin1StringView mime;
};

// One row serves both directions, so identifiers and MIME types must each be unique here. Plain
// text and the URL types stay out because they do not map one to one.
constexpr std::array fixedPairs {
    Pair { QLatin1StringView("public.html"), QLatin1StringView("text/html") },
    Pair { QLatin1StringView("public.png"), QLatin1StringView("image/png") },
    Pair { QLatin1StringView("public.jpeg"), QLatin1StringView("image/jpeg") },
    Pair { QLatin1StringView("public.tiff"), QLatin1StringView("image/tiff") },
    Pair { QLatin1StringView("public.heic"), QLatin1StringView("image/heic") },
};

// Targets of the selection protocol itself, and what the toolkit offers on its own.
bool isProtocolTarget(const QString& format)
{
    static const QStringList targets { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
        "INSERT_SELECTION", "INSERT_PROPERTY", "application/x-qt-image" };
    return targets.contains(format);
}

bool isFileEntry(const QString& entry)
{
    return QUrl(entry).isLocalFile();
}

} // namespace

QString X11PasteboardTypes::mimeType(const QString& typeIdentifier)
{
    if (typeIdentifier == plainText) {
        return plainMime;
    }
    // Two identifiers share one MIME type, so the way back cannot be a lookup by name; layout()
    // tells them apart by looking at the entries.
    if (typeIdentifier == url || typeIdentifier == fileURL) {
        return uriListMime;
    }
    for (const Pair& pair : fixedPairs) {
        if (typeIdentifier == pair.identifier) {
            return pair.mime;
        }
    }
    return typeIdentifier;
}

std::optional<QString> X11PasteboardTypes::typeIdentifier(const QString& mimeType)
{
    if (isProtocolTarget(mimeType)) {
        return std::nullopt;
    }
    if (mimeType == plainMime || mimeType == utf8PlainMime) {
        return plainText;
    }
    // This holds for reading only: both image/heif and image/heic become public.heic, which is
    // written as image/heic.
    if (mimeType == QLatin1StringView("image/heif")) {
        return QStringLiteral("public.heic");
    }
    for (const Pair& pair : fixedPairs) {
        if (mimeType == pair.mime) {
            return QString(pair.identifier);
        }
    }
    // An unknown MIME type is its own identifier. That would include text/uri-list, which layout()
    // therefore handles before it calls this.
    return mimeType;
}

QStringList X11PasteboardTypes::selectionTargets(const QString& typeIdentifier, const QString& format)
{
    if (typeIdentifier != plainText) {
        return { format };
    }
    // An owner that offers the charset form has UTF-8, so the legacy targets are not tried.
    if (format == utf8PlainMime) {
        return { utf8PlainMime, QStringLiteral("UTF8_STRING") };
    }
    return { QStringLiteral("UTF8_STRING"), utf8PlainMime, plainMime, QStringLiteral("STRING"),
        QStringLiteral("TEXT") };
}

std::optional<QByteArray> X11PasteboardTypes::fromSelection(
    const QString& typeIdentifier, const QByteArray& replyType, const QByteArray& data)
{
    if (typeIdentifier == plainText) {
        if (replyType == "COMPOUND_TEXT") {
            return std::nullopt;
        }
        QByteArray text = data;
        // The terminator goes before any conversion, and just one is dropped: "ab\0" becomes "ab".
        if (text.endsWith('\0')) {
            text.chop(1);
        }
        // Latin-1 bytes above 0x7f grow to two: 0xE9 becomes 0xC3 0xA9.
        if (replyType == "STRING") {
            return QString::fromLatin1(text).toUtf8();
        }
        return text;
    }
    // Two bytes are needed to tell the byte order; shorter data passes through unchanged.
    if (typeIdentifier == html && data.size() > 1) {
        // Browsers have written HTML in UTF-16, with a byte-order mark or without one; without
        // one, the zero byte of the first (ASCII) character tells the order.
        const auto first = quint8(data[0]);
        const auto second = quint8(data[1]);
        std::optional<QStringConverter::Encoding> encoding;
        // "<" in UTF-16 is 3C 00 in little-endian and 00 3C in big-endian order. UTF-8 such as 3C
        // 68 matches neither branch and is returned as it came.
        if ((first == 0xff && second == 0xfe) || (first != 0 && second == 0)) {
            encoding = QStringConverter::Utf16LE;
        } else if ((first == 0xfe && second == 0xff) || (first == 0 && second != 0)) {
            encoding = QStringConverter::Utf16BE;
        }
        if (encoding) {
            QStringDecoder decode(*encoding);
            // The decoder drops a leading byte-order mark by default, so none reaches the UTF-8
            // result.
            const QString decoded = decode(data);
            return decoded.toUtf8();
        }
    }
    return data;
}

QStringList X11PasteboardTypes::uriListEntries(const QByteArray& uriList)
{
    QStringList entries;
    // Splitting "a\r\nb\r\n" at the line feeds gives "a\r", "b\r" and an empty piece; the carriage
    // returns are cut below and the empty piece is skipped.
    for (QByteArray line : uriList.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        entries.append(QString::fromUtf8(line));
    }
    return entries;
}

QList<std::pair<QString, QByteArray>> X11PasteboardTypes::merged(const QList<PasteboardItem>& items)
{
    QList<std::pair<QString, QByteArray>> out;
    QList<QByteArray> files;
    QList<QByteArray> links;
    QList<QByteArray> texts;
    // The first data placed for a MIME type wins. URLs and plain text place an empty entry just to
    // hold their position in the order, and the loop at the end fills it once all items are
    // collected.
    const auto place = [&](const QString& mime, const QByteArray& data) {
        for (const auto& entry : out) {
            if (entry.first == mime) {
                return;
            }
        }
        out.append({ mime, data });
    };

    for (const PasteboardItem& item : items) {
        for (const auto& [type, data] : item.entries) {
            if (type == fileURL) {
                files.append(data);
                place(uriListMime, {});
            } else if (type == url) {
                links.append(data);
                place(uriListMime, {});
            } else if (type == plainText) {
                texts.append(data);
                place(plainMime, {});
            } else {
                place(mimeType(type), data);
            }
        }
    }
    for (auto& [mime, data] : out) {
        if (mime == uriListMime) {
            QByteArray list;
            // With a link L in the first item and a file F in the second, the list reads F, then
            // L, each ended by CR LF.
            for (const QByteArray& entry : files + links) {
                list += entry + "\r\n";
            }
            data = list;
        } else if (mime == plainMime) {
            QByteArray joined;
            for (qsizetype i = 0; i < texts.size(); ++i) {
                // The separator precedes every text but the first, so "a", "b" gives "a\nb" and an
                // empty text still leaves its line.
                joined += (i > 0 ? "\n" : "") + texts[i];
            }
            data = joined;
        }
    }
    return out;
}

QList<X11PasteboardTypes::ItemLayout> X11PasteboardTypes::layout(
    const QStringList& formats, const std::optional<QByteArray>& uriList)
{
    // Collects everything the content offers except the second and later files, which become items
    // of their own in `more`.
    ItemLayout first;
    QList<ItemLayout> more;
    const auto add = [&](const QString& type) {
        if (!first.types.contains(type)) {
            first.types.append(type);
        }
    };

    for (const QString& format : formats) {
        if (format == uriListMime) {
            // Without the list's data there are no entries, so the format alone adds no type.
            const QStringList entries = uriList ? uriListEntries(*uriList) : QStringList();
            bool firstFile = true;
            for (const QString& entry : entries) {
                if (isFileEntry(entry)) {
                    // For files A and B and a link L, the first item gets A and L, and B gets a
                    // second item.
                    if (firstFile) {
                        add(fileURL);
                        first.known.insert(fileURL, entry.toUtf8());
                        firstFile = false;
                    } else {
                        ItemLayout file;
                        file.types.append(fileURL);
                        file.known.insert(fileURL, entry.toUtf8());
                        more.append(file);
                    }
                } else if (!first.known.contains(url)) {
                    add(url);
                    first.known.insert(url, entry.toUtf8());
                }
            }
            continue;
        }
        const std::optional<QString> type = typeIdentifier(format);
        if (!type) {
            continue;
        }
        add(*type);
        // UTF-8 text comes as it is from the charset form; the plain form goes through the
        // toolkit's conversion of the legacy text targets.
        if (!first.formats.contains(*type) || format == utf8PlainMime) {
            // Whether text/plain or its charset form is offered first, the charset form ends up as
            // the format to fetch.
            first.formats.insert(*type, format);
        }
    }

    QList<ItemLayout> items;
    // Content with nothing but protocol targets yields no item at all, not an empty one.
    if (!first.types.isEmpty()) {
        items.append(first);
    }
    return items + more;
}

} // namespace plim
