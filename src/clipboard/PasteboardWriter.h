#pragma once

#include "model/Clip.h"
#include "model/ClipAsset.h"
#include "model/Error.h"
#include "model/RawEnum.h"
#include "platform/PasteboardItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

class AssetStore;
class Pasteboard;

// The one way the program puts content on the pasteboard. Every write replaces the whole
// content, tags its first item with the own marker type (PasteboardPrivacyMarkers::selfWrite(),
// empty data) and reports the new change count through onSelfWrite before it returns, so the
// pasteboard monitor knows the change as its own.
//
// The write format: a text item is the text as "public.utf8-plain-text"; a rich item adds
// "public.html" (the text escaped in a pre-wrapping block, a picture embedded as a data URL); an
// image item is the picture under its own type plus a TIFF copy ("public.tiff") when it is of
// another type and decodes; a stored URL clip gives "public.url" and the text; each stored file
// gives "public.file-url" and its name. The formatted attributed text of the original platform
// (RTFD) has no counterpart on this desktop and is never produced.
//
// Main thread (the pasteboard's); not for concurrent use. `pasteboard` and `assetStore` must
// outlive the writer.
class PasteboardWriter {
public:
    enum class WriteErrorKind {
        missingOriginalAsset, // a picture or mixed clip without an original asset
        nothingToWrite, // a text clip without text, a file clip without a usable file URL
    };

    class WriteError : public Error {
    public:
        explicit WriteError(WriteErrorKind kind);
        WriteErrorKind kind() const { return m_kind; }

    private:
        WriteErrorKind m_kind;
    };

    // Which text goes with the picture when a stored picture clip is written.
    struct ImageText {
        enum class Kind {
            replaced, // `text`
            stored, // the clip's own text, for a mixed clip only
            none,
        };
        Kind kind = Kind::none;
        QString text;

        static ImageText replaced(QString text) { return { Kind::replaced, std::move(text) }; }
        static ImageText stored() { return { Kind::stored, {} }; }
        static ImageText none() { return { Kind::none, {} }; }
        bool operator==(const ImageText&) const = default;
    };

    // A picture to embed in a rich item: its bytes and their type identifier.
    struct Picture {
        QByteArray bytes;
        QString typeIdentifier;
    };

    using SelfWriteHandler = std::function<void(std::int64_t changeCount)>;

    PasteboardWriter(Pasteboard& pasteboard, const AssetStore& assetStore);
    PasteboardWriter(const PasteboardWriter&) = delete;
    PasteboardWriter& operator=(const PasteboardWriter&) = delete;

    const SelfWriteHandler& onSelfWrite() const { return m_onSelfWrite; }
    void setOnSelfWrite(SelfWriteHandler handler) { m_onSelfWrite = std::move(handler); }

    // Each answers the new change count, after reporting it. A write the pasteboard refused
    // (writeObjects() false: another program's content is still there) is reported too, since
    // the count moved, and lastWriteRefused() then says so.
    std::int64_t clear();
    std::int64_t writeText(const QString& text);
    std::int64_t writeImage(const QByteArray& bytes, const QString& typeIdentifier);
    std::int64_t writeImageWithText(
        const QByteArray& bytes, const QString& typeIdentifier, const std::optional<QString>& text);
    std::int64_t writeRichText(const QString& text);

    // Puts back a content read off the pasteboard before (every item with all its types and
    // data, as read), tagged as ours like any write; an empty list clears the pasteboard.
    std::int64_t restore(QList<PasteboardItem> items);

    // Whether the pasteboard refused the content of the last write; false after a clear.
    bool lastWriteRefused() const { return m_lastWriteRefused; }

    // A stored clip, as it was copied. Throws WriteError, and the asset store's errors when the
    // picture cannot be read; a throwing call leaves the pasteboard untouched and reports nothing.
    void write(const Clip& clip, const QList<ClipAsset>& assets, const ImageText& imageText);

    // "public.png", "public.jpeg", "public.heic" or "public.tiff" for the matching MIME type
    // (exact); "public.png" for anything else.
    static QString typeIdentifier(const QString& mimeType);

    // The items of the write format, for the writes above and their tests.
    static PasteboardItem richItem(const QString& text, const std::optional<Picture>& picture);
    static QString richHTML(const QString& text, const std::optional<Picture>& picture);
    static PasteboardItem imageItem(const QByteArray& bytes, const QString& typeIdentifier);
    // The rich item for a non-empty text first, then the image item; the image item alone
    // otherwise.
    static QList<PasteboardItem> imageItems(
        const QByteArray& bytes, const QString& typeIdentifier, const std::optional<QString>& text);

private:
    std::int64_t writeItems(QList<PasteboardItem> items);
    void report(std::int64_t changeCount) const;

    Pasteboard& m_pasteboard;
    const AssetStore& m_assetStore;
    SelfWriteHandler m_onSelfWrite;
    bool m_lastWriteRefused = false;
};

template <> struct RawValues<PasteboardWriter::WriteErrorKind> {
    static constexpr std::array values {
        std::pair { PasteboardWriter::WriteErrorKind::missingOriginalAsset,
            std::string_view("missingOriginalAsset") },
        std::pair { PasteboardWriter::WriteErrorKind::nothingToWrite, std::string_view("nothingToWrite") },
    };
};

} // namespace plim
