#pragma once

#include "model/RawEnum.h"
#include "mouse/DeviceProfile.h"
#include "mouse/ScrollAxes.h"

#include <QByteArray>

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// The five switches of scroll reversal. The member defaults are the defaults: off; when switched
// on, vertical scrolling of mice only.
struct ScrollPreferences {
    // The names of the members in the stored form, which are the field names.
    enum class CodingKeys { isEnabled, reverseMouse, reverseTrackpad, reverseVertical, reverseHorizontal };

    static const ScrollPreferences defaults;

    bool isEnabled = false; // reversal is on at all
    bool reverseMouse = true;
    bool reverseTrackpad = false;
    bool reverseVertical = true;
    bool reverseHorizontal = false;

    // Which axes of a device of this kind are reversed: none while reversal is off or the device's
    // switch is off, else the axes switched on.
    ScrollAxes reversedAxes(DeviceProfile device) const;

    // Compact JSON of exactly the five members, in declared order:
    // {"isEnabled":false,"reverseMouse":true,"reverseTrackpad":false,"reverseVertical":true,"reverseHorizontal":false}
    QByteArray encoded() const;

    // Reads that form whatever the order of its members; members beyond the five are ignored.
    // Throws JsonReadError when it is not a JSON object, a member is missing or one is not a
    // Boolean.
    static ScrollPreferences decoded(const QByteArray& json);

    bool operator==(const ScrollPreferences&) const = default;
};

template <> struct RawValues<ScrollPreferences::CodingKeys> {
    using Key = ScrollPreferences::CodingKeys;
    static constexpr std::array values {
        std::pair { Key::isEnabled, std::string_view("isEnabled") },
        std::pair { Key::reverseMouse, std::string_view("reverseMouse") },
        std::pair { Key::reverseTrackpad, std::string_view("reverseTrackpad") },
        std::pair { Key::reverseVertical, std::string_view("reverseVertical") },
        std::pair { Key::reverseHorizontal, std::string_view("reverseHorizontal") },
    };
};

} // namespace plim
