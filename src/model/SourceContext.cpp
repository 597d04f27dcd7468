/*
 * Compares, hashes and stores the record of where a capture came from. Equality and hashing walk
 * the same list of fields, and both treat text by its canonical form, so the two must change
 * together. toJson() and fromJson() instead name each member by hand and share the address rules
 * of the helpers here. toJson() throws on an address that would not read back, so a caller that
 * prefers to lose a member rather than the whole record calls writableForJson() first and
 * serialises the copy.
 */
#include "model/SourceContext.h"

#include "model/RectJson.h"

#include "model/CanonicalText.h"
#include "model/Hasher.h"
#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <cmath>
#include <tuple>

namespace plim {

namespace {

// All 28 fields in declaration order, for equality and hashing.
auto fields(const SourceContext& c)
{
    // The tuple holds references into the context, not copies, so it must not outlive it. Equality
    // pairs fields by position in this list.
    return std::tie(c.kind, c.contentType, c.contentFormat, c.fileURL, c.appName, c.bundleIdentifier,
        c.windowTitle, c.documentTitle, c.documentURL, c.fileName, c.url, c.elementSelector, c.linkURL,
        c.imageURL, c.imageAlt, c.visibleText, c.mediaTitle, c.mediaTime, c.timestampURL, c.htmlSnippet,
        c.pdfPage, c.pdfPageCount, c.pdfSection, c.sectionOrigin, c.abstract, c.regionBounds,
        c.screenshotPath, c.selection);
}
// Counts the entries in the list above, not the members of the struct: a member added to the
// struct alone still compiles, but equality and hashing would ignore it.
static_assert(std::tuple_size_v<decltype(fields(std::declval<const SourceContext&>()))> == 28);

// Serves the field types other than optional text; for optional text, overload resolution prefers
// the non-template function below.
template <typename T> bool sameValue(const T& a, const T& b)
{
    return a == b;
}

bool sameValue(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return canonicallyEqual(a, b);
}

template <typename T> void addField(Hasher& hasher, const T& value)
{
    hasher.add(value);
}

// Hashes the canonical form because sameValue() treats canonically equivalent texts as equal, and
// equal records must have equal hashes. An absent text is passed on as absent, not as an empty
// string.
void addField(Hasher& hasher, const std::optional<QString>& value)
{
    hasher.add(value ? std::optional(canonicalForm(*value)) : std::nullopt);
}

// Used both for writing an address and for checking that it can be written, so the check sees
// exactly the text that would be stored.
QString addressText(const QUrl& address)
{
    return address.toString(QUrl::FullyEncoded);
}

std::optional<QUrl> addressFromText(const QString& text)
{
    // A stored address is written fully encoded; anything that does not parse strictly was not
    // written by us and fails the record.
    QUrl address(text, QUrl::StrictMode);
    if (text.isEmpty() || !address.isValid()) {
        return std::nullopt;
    }
    return address;
}

// One infinity or NaN among the four numbers is enough to fail; Rect::null() fails through its
// infinite origin.
bool isFinite(const Rect& rect)
{
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width)
        && std::isfinite(rect.size.height);
}

// An absent value adds no member, while a present but empty text is written as "", which keeps the
// two apart in the stored form.
void putText(nlohmann::ordered_json& json, const char* key, const std::optional<QString>& value)
{
    if (value) {
        json[key] = value->toStdString();
    }
}

void putAddress(nlohmann::ordered_json& json, const char* key, const std::optional<QUrl>& value)
{
    if (!value) {
        return;
    }
    // Checked before anything is stored under the key. The exception leaves toJson(), so the
    // caller gets no partly filled object.
    if (!SourceContext::isWritableAddress(*value)) {
        throw JsonWriteError(
            QStringLiteral("SourceContext.%1: address does not read back").arg(QLatin1String(key)));
    }
    json[key] = addressText(*value).toStdString();
}

std::optional<QUrl> readAddress(const JsonReader& reader, const char* key)
{
    const std::optional<QString> text = reader.optionalString(key);
    if (!text) {
        return std::nullopt;
    }
    // A missing member has already returned none above. A member that is present but holds an
    // empty string is an error, because addressFromText() refuses empty text.
    std::optional<QUrl> address = addressFromText(*text);
    if (!address) {
        throw JsonReadError(
            QStringLiteral("SourceContext.\"%1\": not an address: \"%2\"").arg(QLatin1String(key), *text));
    }
    return address;
}

template <typename Drop> void dropAddress(std::optional<QUrl>& field, const char* key, Drop&& drop)
{
    if (field && !SourceContext::isWritableAddress(*field)) {
        // The address itself stays out of the line: it may carry credentials.
        drop(QStringLiteral("context.%1: address does not read back; left out").arg(QLatin1String(key)));
        field.reset();
    }
}

} // namespace

// The outer apply unpacks this record's fields and the inner one the other's. The fold then
// compares them pairwise in list order and stops at the first difference. Both packs come from
// fields(), so their lengths and types match.
bool SourceContext::operator==(const SourceContext& other) const
{
    return std::apply(
        [&other](const auto&... mine) {
            return std::apply([&mine...](const auto&... theirs) { return (sameValue(mine, theirs) && ...); },
                fields(other));
        },
        fields(*this));
}

bool SourceContext::isWritableAddress(const QUrl& address)
{
    // Runs the round trip a stored address goes through: encode, then parse strictly. It asks only
    // whether the text is accepted, and does not compare the parsed address with the original.
    return address.isValid() && addressFromText(addressText(address)).has_value();
}

// Members are added in declaration order with kind first. The first address that cannot be written
// ends the call with an exception.
nlohmann::ordered_json SourceContext::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["kind"] = toRaw(kind).toStdString();
    if (contentType) {
        json["contentType"] = toRaw(*contentType).toStdString();
    }
    putText(json, "contentFormat", contentFormat);
    putAddress(json, "fileURL", fileURL);
    putText(json, "appName", appName);
    putText(json, "bundleIdentifier", bundleIdentifier);
    putText(json, "windowTitle", windowTitle);
    putText(json, "documentTitle", documentTitle);
    putAddress(json, "documentURL", documentURL);
    putText(json, "fileName", fileName);
    putAddress(json, "url", url);
    putText(json, "elementSelector", elementSelector);
    putAddress(json, "linkURL", linkURL);
    putAddress(json, "imageURL", imageURL);
    putText(json, "imageAlt", imageAlt);
    putText(json, "visibleText", visibleText);
    putText(json, "mediaTitle", mediaTitle);
    putText(json, "mediaTime", mediaTime);
    putAddress(json, "timestampURL", timestampURL);
    putText(json, "htmlSnippet", htmlSnippet);
    if (pdfPage) {
        json["pdfPage"] = *pdfPage;
    }
    if (pdfPageCount) {
        json["pdfPageCount"] = *pdfPageCount;
    }
    putText(json, "pdfSection", pdfSection);
    if (sectionOrigin) {
        json["sectionOrigin"] = toRaw(*sectionOrigin).toStdString();
    }
    putText(json, "abstract", abstract);
    if (regionBounds) {
        // Non-finite numbers go in as they are: the writer refuses them, and the caller that
        // wants the rest kept uses writableForJson() first.
        json["regionBounds"] = rectToJson(*regionBounds);
    }
    putText(json, "screenshotPath", screenshotPath);
    putText(json, "selection", selection);
    return json;
}

// Fills a local record and returns it only after the last member is read, so a failure part way
// gives the caller no half-read context.
SourceContext SourceContext::fromJson(const nlohmann::json& json)
{
    const JsonReader reader(json, "SourceContext");
    SourceContext context;
    context.kind = reader.requiredEnum<Kind>("kind");
    context.contentType = reader.optionalEnum<ContentType>("contentType");
    context.contentFormat = reader.optionalString("contentFormat");
    context.fileURL = readAddress(reader, "fileURL");
    context.appName = reader.optionalString("appName");
    context.bundleIdentifier = reader.optionalString("bundleIdentifier");
    context.windowTitle = reader.optionalString("windowTitle");
    context.documentTitle = reader.optionalString("documentTitle");
    context.documentURL = readAddress(reader, "documentURL");
    context.fileName = reader.optionalString("fileName");
    context.url = readAddress(reader, "url");
    context.elementSelector = reader.optionalString("elementSelector");
    context.linkURL = readAddress(reader, "linkURL");
    context.imageURL = readAddress(reader, "imageURL");
    context.imageAlt = reader.optionalString("imageAlt");
    context.visibleText = reader.optionalString("visibleText");
    context.mediaTitle = reader.optionalString("mediaTitle");
    context.mediaTime = reader.optionalString("mediaTime");
    context.timestampURL = readAddress(reader, "timestampURL");
    context.htmlSnippet = reader.optionalString("htmlSnippet");
    context.pdfPage = reader.optionalInt64("pdfPage");
    context.pdfPageCount = reader.optionalInt64("pdfPageCount");
    context.pdfSection = reader.optionalString("pdfSection");
    context.sectionOrigin = reader.optionalEnum<SectionOrigin>("sectionOrigin");
    context.abstract = reader.optionalString("abstract");
    // The rectangle as a whole may be missing, but once the object is there rectFromJson()
    // requires all four numbers.
    if (const std::optional<JsonReader> bounds = reader.optionalObject("regionBounds")) {
        context.regionBounds = rectFromJson(*bounds);
    }
    context.screenshotPath = reader.optionalString("screenshotPath");
    context.selection = reader.optionalString("selection");
    return context;
}

SourceContext SourceContext::writableForJson(QStringList* dropped) const
{
    // Works on a copy, so this record keeps the members that are dropped.
    SourceContext copy = *this;
    // A null list only silences the report; the members are still removed.
    const auto drop = [dropped](const QString& line) {
        if (dropped != nullptr) {
            dropped->append(line);
        }
    };
    if (copy.regionBounds && !isFinite(*copy.regionBounds)) {
        // r refers into the optional itself, so the message has to be built before the reset
        // below.
        const Rect& r = *copy.regionBounds;
        drop(QStringLiteral("context.regionBounds: non-finite number in (%1, %2, %3, %4); left out")
                 .arg(r.origin.x)
                 .arg(r.origin.y)
                 .arg(r.size.width)
                 .arg(r.size.height));
        copy.regionBounds.reset();
    }
    // These six are the fields toJson() writes with putAddress(). A new address field needs a line
    // here as well, or a bad value in it would still make toJson() throw on the copy.
    dropAddress(copy.fileURL, "fileURL", drop);
    dropAddress(copy.documentURL, "documentURL", drop);
    dropAddress(copy.url, "url", drop);
    dropAddress(copy.linkURL, "linkURL", drop);
    dropAddress(copy.imageURL, "imageURL", drop);
    dropAddress(copy.timestampURL, "timestampURL", drop);
    return copy;
}

// Being noexcept, an exception thrown while hashing, such as a failed allocation, would end the
// program rather than reach the caller.
std::size_t qHash(const SourceContext& context, std::size_t seed) noexcept
{
    Hasher hasher(seed);
    std::apply([&hasher](const auto&... field) { (addField(hasher, field), ...); }, fields(context));
    return hasher.result();
}

} // namespace plim
