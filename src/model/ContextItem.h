#pragma once

#include "model/Date.h"
#include "model/RawEnum.h"
#include "model/SourceContext.h"
#include "model/SourceField.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace plim {

// One captured thing between the capture and the clipboard: what was captured, where it came
// from, the forms it can be delivered in, the context fields the user includes and when it was
// captured. An in-memory value only; its source is what gets stored.
//
// `id` is the identity: two items alike in everything but their ids are different and unequal.
// Equality otherwise compares every field (text by canonical equivalence, as SourceContext does;
// the representation list in order; the included fields as a set); qHash is consistent with it.
struct ContextItem {
    struct TextContent {
        QString text;
        bool operator==(const TextContent& other) const;
    };
    struct ImageContent {
        QString relativePath; // path of the picture file
        std::optional<std::int64_t> pixelWidth;
        std::optional<std::int64_t> pixelHeight;
        bool operator==(const ImageContent& other) const;
    };
    struct HtmlContent {
        QString html;
        std::optional<QString> plainText; // the same content as plain text
        bool operator==(const HtmlContent& other) const;
    };
    struct FileContent {
        QUrl url;
        bool operator==(const FileContent&) const = default;
    };
    // What was captured; the alternatives' indices 0 to 3 are the cases text, image, html, file.
    // The program builds only text items; the others exist for the representations and plainText().
    using Content = std::variant<TextContent, ImageContent, HtmlContent, FileContent>;

    // The forms an item offers, in order of preference.
    enum class Representation {
        contextText, // the text with its context block
        plainText, // the text alone
        image,
        contextCardImage, // a card picture of the item with its context
        html,
        fileURL,
    };

    QUuid id;
    Content content;
    SourceContext source;
    QList<Representation> representations;
    SourceFieldSet includedFields;
    Date capturedAt;

    // Absent `representations` become defaultRepresentations(content); a given list, even an
    // empty one, is kept. Nothing is checked against the content.
    ContextItem(QUuid id, Content content, SourceContext source,
        std::optional<QList<Representation>> representations, SourceFieldSet includedFields, Date capturedAt);

    // How every plim makes its item: a fresh random id, text content, the default representations
    // and every field included.
    static ContextItem capturedText(QString text, SourceContext source, Date capturedAt);

    // text: contextText, plainText; image: image, contextCardImage, contextText;
    // html: contextText, plainText, html; file: fileURL, contextText.
    static QList<Representation> defaultRepresentations(const Content& content);

    // text: the text; image: the source's selection; html: its plain-text payload; file: the last
    // component of the address's path (the file's or folder's name).
    std::optional<QString> plainText() const;

    bool operator==(const ContextItem&) const = default;
};

template <> struct RawValues<ContextItem::Representation> {
    static constexpr std::array values {
        std::pair { ContextItem::Representation::contextText, std::string_view("contextText") },
        std::pair { ContextItem::Representation::plainText, std::string_view("plainText") },
        std::pair { ContextItem::Representation::image, std::string_view("image") },
        std::pair { ContextItem::Representation::contextCardImage, std::string_view("contextCardImage") },
        std::pair { ContextItem::Representation::html, std::string_view("html") },
        std::pair { ContextItem::Representation::fileURL, std::string_view("fileURL") },
    };
};

std::size_t qHash(const ContextItem& item, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::ContextItem> {
    std::size_t operator()(const plim::ContextItem& item) const noexcept { return plim::qHash(item); }
};
