#pragma once

#include "model/RawEnum.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

struct PointerDevice;

// Which kind of pointing device scrolls: a wheel mouse, or a touchpad. Reversal is chosen per kind.
enum class DeviceProfile { mouse, trackpad };

template <> struct RawValues<DeviceProfile> {
    static constexpr std::array values {
        std::pair { DeviceProfile::mouse, std::string_view("mouse") },
        std::pair { DeviceProfile::trackpad, std::string_view("trackpad") },
    };
};

// Tells a device's kind from what the desktop says of it, since X11 does not say which device a
// scroll event came from once it reaches another application. A touchpad is a device with
// libinput's tapping switch, any device of the synaptics driver, or one the desktop types as a
// touchpad; every other device that scrolls (scroll axes, wheel buttons, or a scroll property of
// its driver) is a mouse. None for a device that cannot scroll.
std::optional<DeviceProfile> classifyDevice(const PointerDevice& device);

} // namespace plim
