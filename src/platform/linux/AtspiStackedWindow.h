#pragma once

#include "model/Rect.h"
#include "platform/ProcessId.h"

namespace plim {

// A top-level window of the desktop as the window stack lists it: its frame in the accessibility
// space and the process that owns it (0 when the window does not say). The outer frame adds what
// the window manager draws around the window (title bar, borders), which covers what lies below
// it as much as the window does; without decorations it is the frame.
struct AtspiStackedWindow {
    Rect frame;
    Rect outerFrame;
    ProcessId pid = 0;

    bool operator==(const AtspiStackedWindow&) const = default;
};

} // namespace plim
