#pragma once

#include "clipboard/PasteboardSnapshot.h"
#include "model/ClipKind.h"
#include "model/Error.h"
#include "model/RawEnum.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// Turns a pasteboard snapshot into what one history clip holds: its kind, its text exactly as
// copied, its link, its files, its HTML, at most one picture, the types seen, and the content
// hash by which a later copy of the same content is recognised. A pure function of the snapshot
// and two limits; touches no file, database or pasteboard. Any thread.
struct RepresentationDecoder {
    static constexpr qsizetype defaultMaxTextCharacters = 1'000'000;
    static constexpr qsizetype defaultMaxHTMLBytes = 262'144;
    // What a clip keeps of the owner's list of types, which is only informative: an owner may
    // list thousands, each name as long as it likes.
    static constexpr qsizetype maxPasteboardTypes = 64;
    static constexpr qsizetype maxPasteboardTypeLength = 128;

    // Longest plain text accepted, in user-perceived characters.
    qsizetype maxTextCharacters = defaultMaxTextCharacters;
    // Largest HTML kept, in bytes; larger HTML is left out without an error.
    qsizetype maxHTMLBytes = defaultMaxHTMLBytes;

    struct DecodedClip {
        struct Image {
            QByteArray data; // as kept: a TIFF picture is converted to PNG when it can be
            QString typeIdentifier;
            QString fileExtension;
            QString mimeType;
            bool operator==(const Image&) const = default;
        };

        ClipKind kind = ClipKind::text;
        std::optional<QString> text; // exactly as copied, not trimmed
        std::optional<QUrl> url;
        QList<QUrl> fileURLs; // in item order
        std::optional<QString> html;
        std::optional<Image> image;
        // The advertised types, once each, sorted: the ones the clip was read from, then the
        // others as they came, up to maxPasteboardTypes names; a longer name is left out.
        QStringList pasteboardTypes;
        QString contentHash; // 64 lower-case hexadecimal digits
        bool operator==(const DecodedClip&) const = default;
    };

    enum class DecodeErrorKind {
        unsupported, // nothing usable
        tooLarge, // the text is longer than maxTextCharacters
    };

    class DecodeError : public Error {
    public:
        explicit DecodeError(DecodeErrorKind kind);
        DecodeErrorKind kind() const { return m_kind; }

    private:
        DecodeErrorKind m_kind;
    };

    RepresentationDecoder() = default;
    RepresentationDecoder(qsizetype maxTextCharacters, qsizetype maxHTMLBytes)
        : maxTextCharacters(maxTextCharacters)
        , maxHTMLBytes(maxHTMLBytes)
    {
    }
    bool operator==(const RepresentationDecoder&) const = default;

    // Reads only the snapshot's items. Throws DecodeError.
    DecodedClip decode(const PasteboardSnapshot& snapshot) const;

    // An http or https link with a host, when the whole text is one (no white space inside).
    static std::optional<QUrl> detectURL(const QString& text);

    // SHA-256 (hexadecimal) of what identifies the content of a clip of `kind`.
    static QString contentHash(ClipKind kind, const std::optional<QString>& trimmedText,
        const std::optional<QUrl>& url, const QList<QUrl>& fileURLs,
        const std::optional<DecodedClip::Image>& image);
};

template <> struct RawValues<RepresentationDecoder::DecodeErrorKind> {
    static constexpr std::array values {
        std::pair { RepresentationDecoder::DecodeErrorKind::unsupported, std::string_view("unsupported") },
        std::pair { RepresentationDecoder::DecodeErrorKind::tooLarge, std::string_view("tooLarge") },
    };
};

} // namespace plim
