/*
 * Turns the payload into JSON text and back, and hashes it. Writing builds an object from the
 * members that are present and passes it to the JSON writer; reading parses the text and picks the
 * members out of the object. The inner steps report failure by exception, and the outer ones,
 * jsonString() and decode(), turn the JSON errors into an empty result.
 */
#include "model/ClipStructuredPayload.h"

#include "model/Hasher.h"
#include "model/JsonReader.h"

namespace plim {

namespace {

nlohmann::ordered_json stringArray(const QStringList& values)
{
    // An explicit array makes an empty list write as []; a default-constructed value would be
    // null, which reads back as absent.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QString& value : values) {
        array.push_back(value.toStdString());
    }
    return array;
}

} // namespace

nlohmann::ordered_json ClipStructuredPayload::toJson(QStringList* dropped) const
{
    // Members keep insertion order here; the sorted order of the stored text comes from jsonFormat
    // at writing.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version;
    if (pasteboardTypes) {
        json["pasteboardTypes"] = stringArray(*pasteboardTypes);
    }
    if (fileURLs) {
        json["fileURLs"] = stringArray(*fileURLs);
    }
    if (fileNames) {
        json["fileNames"] = stringArray(*fileNames);
    }
    if (originalTypeIdentifier) {
        json["originalTypeIdentifier"] = originalTypeIdentifier->toStdString();
    }
    if (html) {
        json["html"] = html->toStdString();
    }
    if (context) {
        // A bad rectangle or address would otherwise cost the clip its files, HTML and the rest of
        // its context.
        json["context"] = context->writableForJson(dropped).toJson();
    }
    return json;
}

std::optional<QString> ClipStructuredPayload::jsonString(QStringList* dropped) const
{
    try {
        // Building the object stays inside the try as well, so a write error from either step ends
        // as none.
        return QString::fromStdString(JsonWriter::write(toJson(dropped), jsonFormat));
    } catch (const JsonWriteError&) {
        return std::nullopt;
    }
}

ClipStructuredPayload ClipStructuredPayload::fromJson(const nlohmann::json& json)
{
    const JsonReader reader(json, "ClipStructuredPayload");
    ClipStructuredPayload payload;
    payload.version = reader.requiredInt64("version");
    payload.pasteboardTypes = reader.optionalStringList("pasteboardTypes");
    payload.fileURLs = reader.optionalStringList("fileURLs");
    payload.fileNames = reader.optionalStringList("fileNames");
    payload.originalTypeIdentifier = reader.optionalString("originalTypeIdentifier");
    payload.html = reader.optionalString("html");
    // An error inside the context fails the whole read, unlike writing, where a bad context member
    // is dropped.
    if (const nlohmann::json* context = reader.find("context")) {
        payload.context = SourceContext::fromJson(*context);
    }
    return payload;
}

std::optional<ClipStructuredPayload> ClipStructuredPayload::decode(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    try {
        return fromJson(JsonReader::parseBytes(text->toUtf8()));
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

std::size_t qHash(const ClipStructuredPayload& payload, std::size_t seed) noexcept
{
    Hasher hasher(seed);
    // Presence of the context is hashed ahead of its content, so an absent context adds a
    // different sequence from a present one.
    hasher.add(payload.version)
        .add(payload.pasteboardTypes)
        .add(payload.fileURLs)
        .add(payload.fileNames)
        .add(payload.originalTypeIdentifier)
        .add(payload.html)
        .add(payload.context.has_value());
    if (payload.context) {
        hasher.add(qHash(*payload.context));
    }
    return hasher.result();
}

} // namespace plim
