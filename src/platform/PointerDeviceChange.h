#pragma once

#include <QString>

namespace plim {

// What happened to the desktop's pointing devices, as PointerDevices reports it.
struct PointerDeviceChange {
    enum class Kind {
        added, // plugged in, or switched on again: read the device afresh
        removed, // unplugged; its id means nothing any more
        propertyChanged, // a property was made, changed (by anyone, this program included) or deleted
    };

    Kind kind = Kind::added;
    int deviceId = 0;
    // For propertyChanged: the property's name.
    QString property;

    bool operator==(const PointerDeviceChange&) const = default;
};

} // namespace plim
