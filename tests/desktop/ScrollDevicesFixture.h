#pragma once

// Xvfb's pointers dressed as real drivers' devices for a test of scroll reversal: the mouse
// carries evdev's scrolling distance, the XTEST pointer libinput's natural scrolling and tapping,
// and a second master pointer can be plugged in. Every desktop test of a run shares the X server,
// so all of it is taken away again when the fixture goes.
#include "X11DesktopFixture.h"
#include "XinputTool.h"
#include "mouse/ScrollDriver.h"
#include "platform/linux/X11PointerDevices.h"

#include <QStandardPaths>

namespace plim::x11test {

inline const QString mouseName = QStringLiteral("Xvfb mouse");
inline const QString touchpadName = QStringLiteral("Virtual core XTEST pointer");
inline const QString secondMaster = QStringLiteral("Plim Scroll Test");
inline const QString secondName = secondMaster + QStringLiteral(" XTEST pointer");

class ScrollDevicesFixture {
public:
    // Why the test cannot run here; empty when it can.
    static QString missing()
    {
        if (!onVirtualDesktop()) {
            return QStringLiteral("needs the virtual desktop (run under scripts/vdesk)");
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xinput")).isEmpty()) {
            return QStringLiteral("xinput is missing (scripts/setup installs it)");
        }
        if (!hasDevice(mouseName) || !hasDevice(touchpadName)) {
            return QStringLiteral("the X server has no device named \"%1\"").arg(mouseName);
        }
        return {};
    }

    // A mouse of the evdev driver and a libinput touchpad with natural scrolling on.
    bool prepare()
    {
        return setProperty(mouseName, evdevScrollingDistanceProperty(), 32, { "1", "1", "1" })
            && setProperty(touchpadName, libinputNaturalScrollingProperty(), 8, { "1" })
            && setProperty(touchpadName, libinputTappingProperty(), 8, { "1" });
    }

    // A second pointer appears, then its libinput driver's property.
    bool plugSecondMouse()
    {
        return xinput({ QStringLiteral("create-master"), secondMaster }).has_value()
            && setProperty(secondName, libinputNaturalScrollingProperty(), 8, { "0" });
    }

    ~ScrollDevicesFixture()
    {
        if (hasDevice(secondName)) {
            xinput({ QStringLiteral("remove-master"), secondMaster + QStringLiteral(" pointer") });
        }
        xinput({ QStringLiteral("delete-prop"), mouseName, evdevScrollingDistanceProperty() });
        xinput({ QStringLiteral("delete-prop"), touchpadName, libinputNaturalScrollingProperty() });
        xinput({ QStringLiteral("delete-prop"), touchpadName, libinputTappingProperty() });
    }
};

} // namespace plim::x11test
