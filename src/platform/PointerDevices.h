#pragma once

#include "platform/DeviceProperty.h"
#include "platform/ObserverToken.h"
#include "platform/PointerDevice.h"
#include "platform/PointerDeviceChange.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace plim {

// The desktop's pointing devices and the settings their drivers keep as device properties
// (scroll direction, tapping, …): list them, read and write an integer property, and hear when a
// device is plugged in, unplugged or has a property changed. A changed property stays with the
// device for everyone until it is changed again or the device goes away; nothing is put back
// when this program ends, so whoever changes a property is the one to restore it.
//
// Threads: main thread only. Every call is synchronous. Changes are reported on the main thread,
// from the event loop, never inside a call to this interface, in the order they happened; the
// observer is detached when its token goes. Nothing throws: a device that is gone reads as
// absent and answers `noSuchDevice`.
class PointerDevices {
public:
    enum class WriteResult {
        written, // the device holds the new value now
        noSuchDevice, // the device is gone (or never was)
        refused, // the device or its driver did not take the value: the server answered an error,
                 // or the property reads back otherwise
    };

    using ChangeHandler = std::function<void(const PointerDeviceChange&)>;

    virtual ~PointerDevices() = default;

    // False when the desktop's input server cannot tell about devices and their properties
    // (an X server without version 2 of the input extension); every other call then answers
    // nothing, and observing gives an inactive token.
    virtual bool isAvailable() const = 0;

    // Names the input server the devices belong to (the X display, ":0"), so that what is noted
    // about its devices is not mistaken for another desktop's. Not empty.
    virtual QString desktopName() const = 0;

    // The physical pointing devices now, switched on or off, in the server's order.
    virtual std::vector<PointerDevice> devices() = 0;

    // The property `name` of the device, when it exists and is an integer property.
    virtual std::optional<DeviceProperty> property(int deviceId, const QString& name) = 0;

    // Replaces the value of the device's existing property `name` with `value` (same type and
    // width). Answers `written` only when reading the property back gives `value`.
    virtual WriteResult setProperty(int deviceId, const QString& name, const DeviceProperty& value) = 0;

    // Reports every change from now on until the token goes.
    virtual ObserverToken observe(ChangeHandler handler) = 0;
};

} // namespace plim
