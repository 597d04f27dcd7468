#pragma once

#include <QString>

#include <optional>

namespace plim {

struct PointerDevice;

// The X input drivers whose scroll direction can be set per device, each through a property of its
// own: evdev and synaptics take a signed scrolling distance per axis, libinput one switch for
// natural scrolling that turns both axes together.
enum class ScrollDriver { libinput, synaptics, evdev };

// "libinput Natural Scrolling Enabled": one 8-bit item, 1 for natural (reversed) scrolling.
QString libinputNaturalScrollingProperty();
// "Synaptics Scrolling Distance": 32-bit items, vertical then horizontal.
QString synapticsScrollingDistanceProperty();
// "Evdev Scrolling Distance": 32-bit items, vertical, horizontal, then the dial.
QString evdevScrollingDistanceProperty();
// "libinput Tapping Enabled": only touchpads have it.
QString libinputTappingProperty();

// The property that holds the driver's scroll direction.
QString scrollProperty(ScrollDriver driver);

// The driver whose scroll property the device has (libinput first, then synaptics, then evdev);
// none when it has none of them.
std::optional<ScrollDriver> scrollDriverOf(const PointerDevice& device);

// Driven by the synaptics driver, which serves touchpads only: it has properties named
// "Synaptics …".
bool isSynapticsDevice(const PointerDevice& device);

// Whether a change of this property can change what reversal does to a device: a scroll property,
// or one that tells a touchpad from a mouse.
bool isScrollRelevantProperty(const QString& name);

} // namespace plim
