/*
 * Sorts a pointer device into touchpad, mouse or neither: devices that cannot scroll are ruled out
 * first, then one sign of a touchpad is enough.
 */
#include "mouse/DeviceProfile.h"

#include "mouse/ScrollDriver.h"
#include "platform/PointerDevice.h"

namespace plim {

std::optional<DeviceProfile> classifyDevice(const PointerDevice& device)
{
    if (!device.hasScrollAxes && !scrollDriverOf(device)) {
        return std::nullopt;
    }
    const bool touchpad = device.isTouchpad || device.properties.contains(libinputTappingProperty())
        || isSynapticsDevice(device);
    return touchpad ? DeviceProfile::trackpad : DeviceProfile::mouse;
}

} // namespace plim
