#pragma once

#include "model/ContextItem.h"
#include "model/SourceContext.h"
#include "model/SourceField.h"

#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// Turns a capture's context into the text a user sees: the context block written to the clipboard
// (marker line, one "Label: value" line per field, the selection as a quoted passage, marker
// line), the display value of a single field, and the plain text of a capture.
//
// A plain value: the service container makes one and everyone else copies it. Every operation is
// a pure function of its inputs; any thread may call them. Lengths are user-perceived characters.
struct ContextFormatter {
    // The lines written before and after the fields. Blank markers write no line at all.
    struct Markers {
        QString open;
        QString close;

        static const Markers context; // "[Context]" / "[/Context]"
        static const Markers product; // "[Plim]" / "[/Plim]"
        static const Markers none; // no marker lines

        // {"open": ..., "close": ...}; nothing else is written.
        nlohmann::ordered_json toJson() const;
        // Both members are required strings; other members are ignored. Throws JsonReadError.
        static Markers fromJson(const nlohmann::json& json);

        bool operator==(const Markers&) const = default;
    };

    Markers markers;
    std::int64_t maxAbstractLength;
    std::int64_t maxVisibleTextLength;
    std::int64_t maxHTMLSnippetLength;

    // The context block of `context` with the fields of `included` that have a value, in the
    // order of SourceField; lines joined by a line feed, none after the last. Empty when there is
    // nothing to write.
    QString format(const SourceContext& context, const SourceFieldSet& included) const;
    // The block of the item's source with the item's included fields.
    QString format(const ContextItem& item) const;

    // What the block shows after the field's label, or none when the context has nothing for it.
    std::optional<QString> value(SourceField field, const SourceContext& context) const;

    // The fields, in SourceField order, that have a value.
    QList<SourceField> availableFields(const SourceContext& context) const;

    // The capture as plain text without markers or labels: the media title and time with the
    // link for media, the path for files and folders, else the selection or visible text (and,
    // when asked, the image's alt text as a last resort).
    static std::optional<QString> plainText(const SourceContext& context, bool includeImageAlt);

    // A value cut to at most `limit` characters, ending with "…" when it was cut. A limit below 2
    // never cuts.
    static QString shortened(const QString& value, std::int64_t limit);

    bool operator==(const ContextFormatter&) const = default;
};

std::size_t qHash(const ContextFormatter::Markers& markers, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::ContextFormatter::Markers> {
    std::size_t operator()(const plim::ContextFormatter::Markers& markers) const noexcept
    {
        return plim::qHash(markers);
    }
};
