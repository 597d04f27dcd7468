#pragma once

#include "model/Rect.h"

#include <QColor>

namespace plim::sim {

// A window as the simulated screen pictures show it: a solid rectangle over the desktop.
struct SimCaptureWindow {
    // Whose window it is, as far as pictures care: the program's own raised windows (overlays,
    // toasts, pins) are never in a picture; its normal-level windows and other applications'
    // windows are.
    enum class Owner { otherApplication, programNormal, programRaised };

    // In the accessibility space: origin at the top-left corner of the first screen, y down.
    Rect frame;
    QRgb color = 0xff000000;
    Owner owner = Owner::otherApplication;

    bool operator==(const SimCaptureWindow&) const = default;
};

} // namespace plim::sim
