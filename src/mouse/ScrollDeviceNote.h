#pragma once

#include <QString>

namespace plim {

// A device on which reversal could not do just what the preferences ask, and what it did
// instead. libinput turns both axes of a device together: asked for the vertical axis alone, the
// device gets both reversed; asked for the horizontal axis alone, it is left as it is, since
// turning vertical scrolling too would do what was not asked for the axis nearly all scrolling
// uses.
struct ScrollDeviceNote {
    enum class Kind {
        reversedBothAxes, // the vertical axis was asked for; both were reversed
        leftUnchanged, // the horizontal axis alone was asked for; nothing was changed
    };

    QString deviceName;
    Kind kind = Kind::reversedBothAxes;

    bool operator==(const ScrollDeviceNote&) const = default;
};

} // namespace plim
