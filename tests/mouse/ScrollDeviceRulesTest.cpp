/*
 * Tests the rules that decide what happens to a pointer device before anything is written to it.
 * classifyDevice sorts a device into mouse, trackpad or neither, scrollDriverOf finds the driver
 * from the property names, and ScrollReversalPlan::make turns the original value and the wanted
 * axes into the value to write. These take plain values and need no simulated platform, so each
 * rule is a row in a table or a single expectation.
 */
#include "mouse/DeviceProfile.h"
#include "mouse/ScrollDriver.h"
#include "mouse/ScrollReversalPlan.h"
#include "platform/PointerDevice.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

// The id and the name are the same for every device built here, so only the properties and the two
// flags can make a difference to the result.
PointerDevice device(QStringList properties, bool hasScrollAxes = false, bool isTouchpad = false)
{
    return PointerDevice { 9, QStringLiteral("a device"), hasScrollAxes, isTouchpad, std::move(properties) };
}

TEST(DeviceClassification, TouchpadsAreTrackpadsAndEveryOtherScrollingPointerIsAMouse)
{
    const QString natural = libinputNaturalScrollingProperty();
    const QString tapping = libinputTappingProperty();
    struct Case {
        const char* name;
        PointerDevice device;
        std::optional<DeviceProfile> expected;
    };
    // Being able to scroll comes first: scroll axes or a known scroll property will do, and
    // without either the result is empty even for a touchpad. Then any one sign makes a trackpad:
    // the tapping property, the Synaptics distance property, or the desktop's own touchpad flag.
    // What is left is a mouse.
    const Case cases[] = {
        { "libinput mouse", device({ QStringLiteral("Device Enabled"), natural }, true),
            DeviceProfile::mouse },
        { "libinput touchpad: it has tapping", device({ natural, tapping }, true), DeviceProfile::trackpad },
        { "synaptics touchpad",
            device({ QStringLiteral("Synaptics Edges"), synapticsScrollingDistanceProperty() }, true),
            DeviceProfile::trackpad },
        { "evdev touchpad the desktop types as one", device({ evdevScrollingDistanceProperty() }, true, true),
            DeviceProfile::trackpad },
        { "evdev mouse", device({ evdevScrollingDistanceProperty() }, true), DeviceProfile::mouse },
        { "a wheel without driver properties", device({ QStringLiteral("Device Enabled") }, true),
            DeviceProfile::mouse },
        { "a scroll property without scroll axes reported", device({ evdevScrollingDistanceProperty() }),
            DeviceProfile::mouse },
        { "a pointer that cannot scroll", device({ QStringLiteral("Device Enabled") }), std::nullopt },
        { "a touchpad that cannot scroll", device({}, false, true), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyDevice(c.device), c.expected);
    }
}

TEST(ScrollDriver, TheDriverIsTheOneWhoseScrollPropertyTheDeviceHas)
{
    EXPECT_EQ(scrollDriverOf(device({ evdevScrollingDistanceProperty() })), ScrollDriver::evdev);
    EXPECT_EQ(scrollDriverOf(device({ synapticsScrollingDistanceProperty() })), ScrollDriver::synaptics);
    EXPECT_EQ(
        scrollDriverOf(device({ QStringLiteral("Device Enabled"), libinputNaturalScrollingProperty() })),
        ScrollDriver::libinput);
    // The whole name has to match. This one only begins like the libinput property and must not
    // select that driver.
    EXPECT_EQ(scrollDriverOf(device({ QStringLiteral("libinput Natural Scrolling Enabled Default") })),
        std::nullopt);
    EXPECT_EQ(scrollDriverOf(device({})), std::nullopt);
}

DeviceProperty distances(
    std::vector<std::int64_t> values, DeviceProperty::Type type = DeviceProperty::Type::integer)
{
    return DeviceProperty { type, 32, std::move(values) };
}

// libinput has one on/off value for both axes, unlike the distances above, which hold one number
// for each axis.
DeviceProperty naturalScrolling(std::int64_t on)
{
    return DeviceProperty { DeviceProperty::Type::integer, 8, { on } };
}

TEST(ScrollReversalPlan, EachDriverGetsWhatItCanDo)
{
    using Kind = ScrollDeviceNote::Kind;
    const ScrollAxes none {};
    const ScrollAxes vertical { true, false };
    const ScrollAxes horizontal { false, true };
    const ScrollAxes both { true, true };
    struct Case {
        const char* name;
        ScrollDriver driver;
        DeviceProperty original;
        ScrollAxes axes;
        // Empty means the device cannot be reversed as asked. A plan whose value equals the
        // original is something else: the device is accepted and simply stays as it is.
        std::optional<ScrollReversalPlan> expected;
    };
    // For evdev and synaptics, item 0 is vertical and item 1 horizontal, and a wanted axis has its
    // sign turned, not forced negative: { -1, 2, 1 } with both axes gives { 1, -2, 1 }. An item
    // that is not there is passed over. The lowest 32-bit value has no opposite, since 2147483648
    // is one more than the largest. libinput follows the vertical axis for both, so asking for one
    // axis alone adds a note telling the user what was done instead.
    const Case cases[] = {
        { "evdev, vertical: the dial stays", ScrollDriver::evdev, distances({ 1, 1, 1 }), vertical,
            ScrollReversalPlan { distances({ -1, 1, 1 }), std::nullopt } },
        { "evdev, horizontal", ScrollDriver::evdev, distances({ 1, 1, 1 }), horizontal,
            ScrollReversalPlan { distances({ 1, -1, 1 }), std::nullopt } },
        { "evdev, both, from a desktop that had vertical inverted already", ScrollDriver::evdev,
            distances({ -1, 2, 1 }), both, ScrollReversalPlan { distances({ 1, -2, 1 }), std::nullopt } },
        { "evdev, no axis: the original", ScrollDriver::evdev, distances({ 1, 1, 1 }), none,
            ScrollReversalPlan { distances({ 1, 1, 1 }), std::nullopt } },
        { "synaptics, vertical", ScrollDriver::synaptics, distances({ 106, 106 }), vertical,
            ScrollReversalPlan { distances({ -106, 106 }), std::nullopt } },
        { "synaptics, both", ScrollDriver::synaptics, distances({ 106, 90 }), both,
            ScrollReversalPlan { distances({ -106, -90 }), std::nullopt } },
        { "a distance with one item only, horizontal asked", ScrollDriver::evdev, distances({ 1 }),
            horizontal, ScrollReversalPlan { distances({ 1 }), std::nullopt } },
        { "unsigned distances have no opposite", ScrollDriver::evdev,
            distances({ 1, 1, 1 }, DeviceProperty::Type::cardinal), vertical, std::nullopt },
        { "the most negative distance has no opposite", ScrollDriver::evdev,
            distances({ -2147483648LL, 1, 1 }), vertical, std::nullopt },
        { "no items", ScrollDriver::synaptics, distances({}), vertical, std::nullopt },
        { "libinput, both: turned over", ScrollDriver::libinput, naturalScrolling(0), both,
            ScrollReversalPlan { naturalScrolling(1), std::nullopt } },
        { "libinput, vertical alone: both are reversed, and it says so", ScrollDriver::libinput,
            naturalScrolling(1), vertical,
            ScrollReversalPlan { naturalScrolling(0), Kind::reversedBothAxes } },
        { "libinput, horizontal alone: left as it is, and it says so", ScrollDriver::libinput,
            naturalScrolling(0), horizontal,
            ScrollReversalPlan { naturalScrolling(0), Kind::leftUnchanged } },
        { "libinput, no axis", ScrollDriver::libinput, naturalScrolling(1), none,
            ScrollReversalPlan { naturalScrolling(1), std::nullopt } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrollReversalPlan::make(c.driver, c.original, c.axes), c.expected);
    }
}

} // namespace
} // namespace plim
