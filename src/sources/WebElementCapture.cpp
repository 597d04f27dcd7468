/*
 * Turns a captured element into a context record, into JSON and back, and into a hash. toJson()
 * and fromJson() share their member names, which have to stay in step. The JSON carries the HTML
 * as it was captured; only sourceContext() sanitizes it. The address is checked on reading alone.
 */
#include "sources/WebElementCapture.h"

#include "model/Hasher.h"
#include "model/JsonReader.h"
#include "model/RectJson.h"
#include "sources/HTMLSanitizer.h"

namespace plim {

namespace {

void putText(nlohmann::ordered_json& json, const char* key, const std::optional<QString>& value)
{
    // An absent value leaves no member, not a null one, while an empty string is written and so
    // stays distinct from absent.
    if (value) {
        json[key] = value->toStdString();
    }
}

} // namespace

SourceContext WebElementCapture::sourceContext(
    const std::optional<QString>& appName, const std::optional<QString>& bundleIdentifier) const
{
    std::optional<QString> selector = cssSelector;
    if (!selector && elementID) {
        // An elementID of "main" gives "#main"; with neither field the selector stays absent.
        selector = QLatin1Char('#') + *elementID;
    }
    std::optional<QString> snippet;
    if (boundedOuterHTML) {
        // With the cap of 8192 bytes and the 3 bytes of "…", the snippet takes at most 8195.
        snippet = HTMLSanitizer::sanitize(*boundedOuterHTML, htmlSnippetMaxBytes);
    }
    return SourceContext {
        .kind = SourceContext::Kind::webElement,
        .appName = appName,
        .bundleIdentifier = bundleIdentifier,
        .documentTitle = title,
        .url = url,
        .elementSelector = selector,
        .visibleText = visibleText,
        .htmlSnippet = snippet,
        .regionBounds = elementBounds,
    };
}

nlohmann::ordered_json WebElementCapture::toJson() const
{
    // The ordered type keeps members in the order they are added, so the order of these lines is
    // the order of the output.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["url"] = url.toString(QUrl::FullyEncoded).toStdString();
    putText(json, "title", title);
    putText(json, "elementID", elementID);
    putText(json, "cssSelector", cssSelector);
    putText(json, "visibleText", visibleText);
    putText(json, "boundedOuterHTML", boundedOuterHTML);
    if (elementBounds) {
        json["elementBounds"] = rectToJson(*elementBounds);
    }
    return json;
}

WebElementCapture WebElementCapture::fromJson(const nlohmann::json& json)
{
    const JsonReader reader(json, "WebElementCapture");
    const QString urlText = reader.requiredString("url");
    // Strict mode refuses a malformed address, where the default mode would try to repair it.
    const QUrl address(urlText, QUrl::StrictMode);
    if (urlText.isEmpty() || !address.isValid()) {
        throw JsonReadError(QStringLiteral("WebElementCapture.\"url\": not an address: \"%1\"").arg(urlText));
    }
    WebElementCapture capture;
    capture.url = address;
    capture.title = reader.optionalString("title");
    capture.elementID = reader.optionalString("elementID");
    capture.cssSelector = reader.optionalString("cssSelector");
    capture.visibleText = reader.optionalString("visibleText");
    capture.boundedOuterHTML = reader.optionalString("boundedOuterHTML");
    if (const std::optional<JsonReader> bounds = reader.optionalObject("elementBounds")) {
        capture.elementBounds = rectFromJson(*bounds);
    }
    return capture;
}

// Covers the same seven fields as the comparison, so equal captures hash alike. A new field joins
// the defaulted comparison by itself but has to be added here by hand.
std::size_t qHash(const WebElementCapture& capture, std::size_t seed) noexcept
{
    return Hasher(seed)
        .add(capture.url)
        .add(capture.title)
        .add(capture.elementID)
        .add(capture.cssSelector)
        .add(capture.visibleText)
        .add(capture.boundedOuterHTML)
        .add(capture.elementBounds)
        .result();
}

} // namespace plim
