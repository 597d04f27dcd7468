#pragma once

#include <QString>
#include <QStringList>

namespace plim {

// The pasteboard type identifiers the history reads, and what an image type is called on disk.
// Identifiers compare as exact, case-sensitive strings. No instances; the values never change and
// may be read from any thread.
class SupportedPasteboardType {
public:
    SupportedPasteboardType() = delete;

    static const QString fileURL; // "public.file-url": a file URL as UTF-8 text
    static const QString url; // "public.url": a URL as UTF-8 text
    static const QString html; // "public.html": HTML as UTF-8 text
    static const QString plainText; // "public.utf8-plain-text"
    static const QString png; // "public.png"
    static const QString heic; // "public.heic"
    static const QString jpeg; // "public.jpeg"
    static const QString tiff; // "public.tiff"

    // The non-image types, each read when an item advertises it: file URL, URL, HTML, plain text.
    static const QStringList textTypes;
    // Image types in order of preference; only the first one an item advertises is read:
    // PNG, HEIC, JPEG, TIFF.
    static const QStringList imageTypes;

    // "png", "jpg", "heic", "tiff"; "bin" for anything else.
    static QString fileExtension(const QString& imageType);
    // "image/png", "image/jpeg", "image/heic", "image/tiff"; "application/octet-stream" otherwise.
    static QString mimeType(const QString& imageType);
};

} // namespace plim
