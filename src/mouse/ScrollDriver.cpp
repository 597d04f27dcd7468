/*
 * Maps each scroll driver to the name of its direction property, and reads a device's driver back
 * from the property names it carries. Devices are told apart by names alone, with no property
 * value read, so these strings have to match the names the drivers use exactly.
 */
#include "mouse/ScrollDriver.h"

#include "platform/PointerDevice.h"

namespace plim {

namespace {

// The trailing space is part of the prefix: the word has to stand alone at the start of the name.
const QString synapticsPrefix = QStringLiteral("Synaptics ");

} // namespace

QString libinputNaturalScrollingProperty()
{
    return QStringLiteral("libinput Natural Scrolling Enabled");
}

QString synapticsScrollingDistanceProperty()
{
    return QStringLiteral("Synaptics Scrolling Distance");
}

QString evdevScrollingDistanceProperty()
{
    return QStringLiteral("Evdev Scrolling Distance");
}

QString libinputTappingProperty()
{
    return QStringLiteral("libinput Tapping Enabled");
}

QString scrollProperty(ScrollDriver driver)
{
    switch (driver) {
    case ScrollDriver::libinput:
        return libinputNaturalScrollingProperty();
    case ScrollDriver::synaptics:
        return synapticsScrollingDistanceProperty();
    case ScrollDriver::evdev:
        return evdevScrollingDistanceProperty();
    }
    return {};
}

std::optional<ScrollDriver> scrollDriverOf(const PointerDevice& device)
{
    for (const ScrollDriver driver :
        { ScrollDriver::libinput, ScrollDriver::synaptics, ScrollDriver::evdev }) {
        if (device.properties.contains(scrollProperty(driver))) {
            return driver;
        }
    }
    return std::nullopt;
}

bool isSynapticsDevice(const PointerDevice& device)
{
    for (const QString& name : device.properties) {
        if (name.startsWith(synapticsPrefix)) {
            return true;
        }
    }
    return false;
}

// The tapping switch counts because classifyDevice takes it for a sign of a touchpad.
bool isScrollRelevantProperty(const QString& name)
{
    return name == libinputNaturalScrollingProperty() || name == synapticsScrollingDistanceProperty()
        || name == evdevScrollingDistanceProperty() || name == libinputTappingProperty()
        || name.startsWith(synapticsPrefix);
}

} // namespace plim
