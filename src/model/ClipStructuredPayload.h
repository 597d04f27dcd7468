#pragma once

#include "model/JsonWriter.h"
#include "model/SourceContext.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// The versioned record kept as JSON text with each history clip: what the clip's own fields do not
// hold. The history list reads "$.fileNames[0]" straight out of the stored text, so the member
// names and the top-level layout are fixed.
struct ClipStructuredPayload {
    static constexpr std::int64_t currentVersion = 1;

    // How the payload is stored: compact, keys sorted at every level, "/" escaped.
    static constexpr JsonFormat jsonFormat { JsonLayout::compact, JsonKeyOrder::sorted,
        JsonSlashes::escaped };

    std::int64_t version = currentVersion;
    // The pasteboard's type identifiers in its order; present (maybe empty) for clips taken from
    // the pasteboard, absent for plimmed captures.
    std::optional<QStringList> pasteboardTypes;
    // Absolute URL text of each file; absent rather than empty when there are none.
    std::optional<QStringList> fileURLs;
    // Last path component of each of those files, same order; absent together with `fileURLs`.
    std::optional<QStringList> fileNames;
    std::optional<QString> originalTypeIdentifier;
    std::optional<QString> html;
    // Where a plimmed capture came from; absent for clips taken from the pasteboard.
    std::optional<SourceContext> context;

    bool operator==(const ClipStructuredPayload&) const = default;

    // The stored JSON text, or none when the payload cannot be written.
    //
    // One member of the context that cannot be written (a `regionBounds` with a non-finite
    // number, an address that would not read back) is left out instead of losing the whole
    // payload; each such loss adds a line to `dropped` when given, for the caller to log.
    std::optional<QString> jsonString(QStringList* dropped = nullptr) const;

    // The JSON object behind jsonString(), with the same mending; write it with `jsonFormat`.
    nlohmann::ordered_json toJson(QStringList* dropped = nullptr) const;

    // The payload of a stored text; none when the text is absent, is not JSON, or breaks a rule
    // of the record (missing or non-integer "version", a member of the wrong type, a context that
    // does not read). Unknown members are ignored and null members are absent.
    static std::optional<ClipStructuredPayload> decode(const std::optional<QString>& text);

    // The record of a parsed object; throws JsonReadError where decode() gives none.
    static ClipStructuredPayload fromJson(const nlohmann::json& json);
};

std::size_t qHash(const ClipStructuredPayload& payload, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::ClipStructuredPayload> {
    std::size_t operator()(const plim::ClipStructuredPayload& payload) const noexcept
    {
        return plim::qHash(payload);
    }
};
