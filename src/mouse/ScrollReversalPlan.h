#pragma once

#include "mouse/ScrollAxes.h"
#include "mouse/ScrollDeviceNote.h"
#include "mouse/ScrollDriver.h"
#include "platform/DeviceProperty.h"

#include <optional>

namespace plim {

// What one device's scroll property should hold for the axes to reverse, worked out from the value
// the desktop set (the original), never from a value reversal wrote: reversing is the opposite of
// the desktop's own direction.
// - evdev and synaptics: the distance of each reversed axis gets the opposite sign; the other
//   items stay (evdev's dial too).
// - libinput: natural scrolling is turned over when the vertical axis is reversed, which reverses
//   both axes (noted unless both were asked for); asked for the horizontal axis alone, the device
//   keeps its value (noted).
// Pure.
struct ScrollReversalPlan {
    DeviceProperty target;
    std::optional<ScrollDeviceNote::Kind> note;

    // None when the original cannot be reversed: no items, unsigned distances, or a distance
    // whose opposite does not fit its width.
    static std::optional<ScrollReversalPlan> make(
        ScrollDriver driver, const DeviceProperty& original, ScrollAxes axes);

    bool operator==(const ScrollReversalPlan&) const = default;
};

} // namespace plim
