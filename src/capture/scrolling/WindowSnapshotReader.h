#pragma once

#include "capture/scrolling/WindowSnapshot.h"
#include "platform/AXUIElement.h"

#include <optional>

namespace plim {
class Accessibility;
class Clock;
class LineNodeSource;
} // namespace plim

namespace plim::AccessibilityTarget {

// The node budgets of window snapshots.
inline constexpr int snapshotBudget = 6000;
inline constexpr int wideSnapshotBudget = 12000;

// Reads a window's tree into a snapshot, text elements broken into their lines. A wide snapshot
// reads the whole content (no clip, 12,000 nodes); any other is limited to `clip`, or to the
// window frame (6,000 nodes). `windowFrame` is read when not given; none when it cannot be read
// or the tree cannot be captured. `deadline` is seconds from now. Blocks the caller for the
// reads; any thread.
std::optional<WindowSnapshot> snapshotWindow(Accessibility& accessibility, const Clock& clock,
    const LineNodeSource* lines, const AXUIElement& window, std::optional<Rect> windowFrame,
    const std::optional<Rect>& clip, bool wide, double deadline);

} // namespace plim::AccessibilityTarget
