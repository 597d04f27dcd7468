/*
 * Answers which axes to reverse for a kind of device and converts the switches to and from JSON.
 * Both conversions walk the same key list and reach the members through one key-to-member mapping,
 * so their names and members stay in step.
 */
#include "mouse/ScrollPreferences.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

namespace plim {

namespace {

// Returns a reference so that `encoded` can read and `decoded` can write through the same switch.
// A new key needs a case here, or it would fall through to `isEnabled`.
bool& field(ScrollPreferences& preferences, ScrollPreferences::CodingKeys key)
{
    using Key = ScrollPreferences::CodingKeys;
    switch (key) {
    case Key::isEnabled:
        return preferences.isEnabled;
    case Key::reverseMouse:
        return preferences.reverseMouse;
    case Key::reverseTrackpad:
        return preferences.reverseTrackpad;
    case Key::reverseVertical:
        return preferences.reverseVertical;
    case Key::reverseHorizontal:
        return preferences.reverseHorizontal;
    }
    return preferences.isEnabled;
}

std::string keyName(ScrollPreferences::CodingKeys key)
{
    return toRaw(key).toStdString();
}

} // namespace

const ScrollPreferences ScrollPreferences::defaults {};

ScrollAxes ScrollPreferences::reversedAxes(DeviceProfile device) const
{
    if (!isEnabled) {
        return {};
    }
    // Every kind other than mouse follows the trackpad switch. With the defaults switched on, a
    // mouse gets vertical only and a trackpad gets nothing.
    const bool deviceSwitch = device == DeviceProfile::mouse ? reverseMouse : reverseTrackpad;
    if (!deviceSwitch) {
        return {};
    }
    return ScrollAxes { reverseVertical, reverseHorizontal };
}

QByteArray ScrollPreferences::encoded() const
{
    // `field` takes a non-const reference, which this const method can't give for itself.
    ScrollPreferences copy = *this;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const CodingKeys key : allCases<CodingKeys>()) {
        object[keyName(key)] = field(copy, key);
    }
    return JsonWriter::writeBytes(object, JsonFormat { JsonLayout::compact, JsonKeyOrder::declared });
}

ScrollPreferences ScrollPreferences::decoded(const QByteArray& json)
{
    const nlohmann::json parsed = JsonReader::parseBytes(json);
    const JsonReader reader(parsed, "ScrollPreferences");
    ScrollPreferences preferences;
    for (const CodingKeys key : allCases<CodingKeys>()) {
        // A throw here discards the partly filled local, so callers never see a mix of stored and
        // default switches.
        field(preferences, key) = reader.requiredBool(keyName(key));
    }
    return preferences;
}

} // namespace plim
