/*
 * Converts a captured tree to JSON and back. jsonData() and fromJSONData() handle the outer
 * members, while nodeJson() and readNode() walk the tree recursively, and both directions share
 * the helpers for rectangles and addresses. What the writer leaves out, the reader restores as
 * absent, false or empty, so a member added on one side needs its counterpart on the other. Frames
 * are rounded on writing, so a capture read back can differ slightly from the one saved.
 */
#include "capture/elements/AXCapture.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <cmath>

namespace plim {

namespace {

// One decimal, halves away from zero (std::round's rule).
double roundedToTenth(double value)
{
    // For example, 2.25 becomes 22.5, then 23, then 2.3, and -2.25 becomes -2.3. The
    // multiplication overflows for huge input: 1e308 turns infinite, which readRect() checks for.
    return std::round(value * 10) / 10;
}

nlohmann::json rectJson(const Rect& rect)
{
    const Rect standard = rect.standardized();
    return nlohmann::json::array({ roundedToTenth(standard.origin.x), roundedToTenth(standard.origin.y),
        roundedToTenth(standard.size.width), roundedToTenth(standard.size.height) });
}

QString addressText(const QUrl& address)
{
    // Percent-encodes spaces and non-ASCII characters, in keeping with the strict parse that
    // readAddress() applies to the text.
    return address.toString(QUrl::FullyEncoded);
}

void putText(nlohmann::json& json, const char* key, const std::optional<QString>& value)
{
    if (value) {
        json[key] = value->toStdString();
    }
}

nlohmann::json nodeJson(const AXTreeNode& node)
{
    nlohmann::json json = nlohmann::json::object();
    // A leaf gets no "children" member at all; readNode() then leaves its vector empty, so the two
    // forms agree.
    if (!node.children.empty()) {
        nlohmann::json children = nlohmann::json::array();
        for (const AXTreeNode& child : node.children) {
            children.push_back(nodeJson(child));
        }
        json["children"] = std::move(children);
    }
    if (node.frame) {
        json["frame"] = rectJson(*node.frame);
    }
    putText(json, "label", node.label);
    // Unlike the numbers of a frame, maxValue and number are stored unrounded, so a slider at
    // 0.123 keeps its exact value.
    if (node.maxValue) {
        json["maxValue"] = *node.maxValue;
    }
    if (node.number) {
        json["number"] = *node.number;
    }
    putText(json, "role", node.role);
    if (node.selected) {
        json["selected"] = true;
    }
    putText(json, "subrole", node.subrole);
    putText(json, "title", node.title);
    if (node.truncated) {
        json["truncated"] = true;
    }
    if (node.url) {
        json["url"] = addressText(*node.url).toStdString();
    }
    putText(json, "value", node.value);
    putText(json, "valueDescription", node.valueDescription);
    return json;
}

std::optional<Rect> readRect(const JsonReader& reader, const char* key)
{
    const nlohmann::json* array = reader.optionalArray(key);
    if (array == nullptr) {
        return std::nullopt;
    }
    std::vector<double> numbers;
    for (const nlohmann::json& item : *array) {
        // Every item is converted before the count is checked, so a wrongly typed one is met even
        // in an array of the wrong length.
        numbers.push_back(JsonReader::doubleValue(item, key));
    }
    if (numbers.size() != 4) {
        return std::nullopt;
    }
    const Rect rect(numbers[0], numbers[1], numbers[2], numbers[3]);
    // Only what can be written back: numbers near the double's limit (1e308) overflow when the
    // writer normalises or rounds them, and a capture holding one could never be saved again.
    for (const nlohmann::json& written : rectJson(rect)) {
        if (!std::isfinite(written.get<double>())) {
            return std::nullopt;
        }
    }
    // The numbers are returned as read, negative sizes included; rectJson() above served only as a
    // trial, and normalising waits until the next write.
    return rect;
}

std::optional<QUrl> readAddress(const JsonReader& reader, const char* key)
{
    const std::optional<QString> text = reader.optionalString(key);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    QUrl address(*text, QUrl::StrictMode);
    // An address that does not parse costs only this one member; the rest of the capture is still
    // read.
    if (!address.isValid()) {
        return std::nullopt;
    }
    return address;
}

AXTreeNode readNode(const JsonReader& reader)
{
    AXTreeNode node;
    node.role = reader.optionalString("role");
    node.subrole = reader.optionalString("subrole");
    node.title = reader.optionalString("title");
    node.value = reader.optionalString("value");
    node.number = reader.optionalDouble("number");
    node.maxValue = reader.optionalDouble("maxValue");
    node.valueDescription = reader.optionalString("valueDescription");
    node.label = reader.optionalString("label");
    node.url = readAddress(reader, "url");
    node.frame = readRect(reader, "frame");
    // The writer stores this flag only when true, so a missing member has to mean false; the same
    // holds for truncated.
    node.selected = reader.optionalBool("selected").value_or(false);
    node.truncated = reader.optionalBool("truncated").value_or(false);
    if (const nlohmann::json* children = reader.optionalArray("children")) {
        // The text was parsed with a nesting cap, so this recursion is bounded.
        for (const nlohmann::json& child : *children) {
            node.children.push_back(readNode(JsonReader(child, "AXTreeNode")));
        }
    }
    return node;
}

} // namespace

QByteArray AXCapture::jsonData() const
{
    nlohmann::json json = nlohmann::json::object();
    if (clip) {
        json["clip"] = rectJson(*clip);
    }
    putText(json, "pageTitle", pageTitle);
    if (pageURL) {
        json["pageURL"] = addressText(*pageURL).toStdString();
    }
    // Written without a condition, since it is the one member that fromJSONData() insists on; an
    // empty tree still gives an empty object.
    json["root"] = nodeJson(root);
    putText(json, "windowTitle", windowTitle);
    return JsonWriter::writeBytes(
        json, JsonFormat { JsonLayout::pretty, JsonKeyOrder::sorted, JsonSlashes::plain });
}

AXCapture AXCapture::fromJSONData(const QByteArray& data)
{
    const nlohmann::json json = JsonReader::parseBytes(data);
    const JsonReader reader(json, "AXCapture");
    AXCapture capture;
    capture.clip = readRect(reader, "clip");
    // A missing root ends the read here by exception, so no half-filled capture reaches the
    // caller.
    capture.root = readNode(reader.requiredObject("root"));
    capture.windowTitle = reader.optionalString("windowTitle");
    capture.pageTitle = reader.optionalString("pageTitle");
    capture.pageURL = readAddress(reader, "pageURL");
    return capture;
}

} // namespace plim
