#pragma once

#include "platform/DeviceProperty.h"

#include <QString>

namespace plim {

// A device whose scroll property reversal changed: what the desktop had set (to put back) and what
// reversal wrote (to know the device still holds it). A device is put back only while it holds
// what was written, so a value someone set since is never overwritten.
struct ScrollDeviceRecord {
    int deviceId = 0;
    QString deviceName;
    QString property;
    DeviceProperty original;
    DeviceProperty written;

    bool operator==(const ScrollDeviceRecord&) const = default;
};

} // namespace plim
