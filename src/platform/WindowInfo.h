#pragma once

#include "model/Rect.h"
#include "platform/ProcessId.h"
#include "platform/WindowLayer.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace plim {

// One window of the desktop's window list.
struct WindowInfo {
    // The desktop's number for the window; stays the same while the window exists.
    std::uint32_t windowNumber = 0;
    // The process that owns the window.
    ProcessId ownerPID = 0;
    // The window's frame with its decorations, in the accessibility space (origin top-left of
    // the first screen, y down), in points.
    Rect bounds;
    // See WindowLayer; 0 for a normal window.
    std::int32_t layer = WindowLayer::normal;
    // 0 (invisible) to 1 (opaque).
    double alpha = 1;
    // The window's title, when the desktop knows one.
    std::optional<QString> title;
    // Shown on the current workspace (not minimised, not on another workspace, not withdrawn).
    bool isOnScreen = true;

    bool operator==(const WindowInfo&) const = default;
};

} // namespace plim
