#pragma once

#include "model/Rect.h"
#include "model/SourceContext.h"

#include <QString>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <optional>

namespace plim {

// One element captured from a web page by a browser integration. A plain value: every field is
// public; nothing here validates what a builder stores. It reaches a context record only through
// sourceContext(), which sanitizes the HTML.
struct WebElementCapture {
    // The snippet cap passed to the sanitizer, in UTF-8 bytes.
    static constexpr std::int64_t htmlSnippetMaxBytes = 8192;

    QUrl url;
    std::optional<QString> title;
    std::optional<QString> elementID;
    std::optional<QString> cssSelector;
    std::optional<QString> visibleText;
    // The element's outer HTML as the integration delivered it: untrusted.
    std::optional<QString> boundedOuterHTML;
    std::optional<Rect> elementBounds;

    // Compares all seven fields exactly (the rectangle by its four numbers).
    bool operator==(const WebElementCapture&) const = default;

    // A context of kind webElement. The selector is `cssSelector` when present (even empty),
    // else "#" + `elementID`; the HTML goes through HTMLSanitizer with htmlSnippetMaxBytes. No
    // other normalisation happens here. Never fails.
    SourceContext sourceContext(
        const std::optional<QString>& appName, const std::optional<QString>& bundleIdentifier) const;

    // One member per field, named as the field; absent fields are left out. `url` as its fully
    // encoded text, `elementBounds` as {"x","y","width","height"}. A non-finite number in the
    // rectangle makes JsonWriter throw JsonWriteError.
    nlohmann::ordered_json toJson() const;

    // Throws JsonReadError when "url" is missing or not an address, or a member has the wrong type.
    static WebElementCapture fromJson(const nlohmann::json& json);
};

std::size_t qHash(const WebElementCapture& capture, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::WebElementCapture> {
    std::size_t operator()(const plim::WebElementCapture& capture) const noexcept
    {
        return plim::qHash(capture);
    }
};
