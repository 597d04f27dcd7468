#pragma once

#include "model/Rect.h"
#include "platform/ProcessId.h"

namespace plim {

// A top-level window of the desktop as the window stack lists it: its frame in the accessibility
// space and the process that owns it (0 when the window does not say).
struct AtspiStackedWindow {
    Rect frame;
    ProcessId pid = 0;

    bool operator==(const AtspiStackedWindow&) const = default;
};

} // namespace plim
