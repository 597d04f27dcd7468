#pragma once

#include <QString>
#include <QStringList>

namespace plim {

// One pointing device of the desktop as its input server describes it: what the device reports
// and which properties its driver offers. Master (virtual) pointers are not devices here.
struct PointerDevice {
    // The desktop's number for the device; valid while it stays plugged in, and may be given to
    // another device after it is unplugged.
    int id = 0;
    QString name;
    // It reports scrolling: scroll axes, or wheel buttons.
    bool hasScrollAxes = false;
    // The desktop itself calls it a touchpad (its device type, or touches that move the pointer
    // rather than touch the screen).
    bool isTouchpad = false;
    // The names of the properties the device has, in the server's order.
    QStringList properties;

    bool operator==(const PointerDevice&) const = default;
};

} // namespace plim
