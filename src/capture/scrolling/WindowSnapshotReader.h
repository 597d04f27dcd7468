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
// or the tree cannot be captured. `deadline` is seconds from now. A call that ran out of time
// marks the snapshot `unanswered`. Blocks the caller for the reads; any thread.
std::optional<WindowSnapshot> snapshotWindow(Accessibility& accessibility, const Clock& clock,
    const LineNodeSource* lines, const AXUIElement& window, std::optional<Rect> windowFrame,
    const std::optional<Rect>& clip, bool wide, double deadline);

// How far up from the element at a point the search for its scroll area goes.
inline constexpr int scrollAreaAncestorLimit = 32;

// A search that met a read left unanswered past its time-out is tried again with these longer
// time-outs, in turn, before it gives up.
inline constexpr double scrollAreaRetryTimeouts[] = { 1.0, 2.0 };

// What the search for a scroll area found. `timedOut`: every try met a read that ran out of time;
// then nothing is named, since an unanswered role, frame or parent makes the search settle on a
// larger area around the one under the point (the page, the window), and the search is worth
// making again later.
struct ScrollAreaSearch {
    std::optional<AXUIElement> area;
    bool timedOut = false;
};

// The element whose own read gives what a wide snapshot of `window` gives of the area that
// WindowSnapshot::scrollArea finds under `point` (accessibility space): the nearest scroll or web
// area above the element at the point (for a web area, the nearest box on the way up that scrolls
// on its own, when there is one), else the nearest text area; where the element at the point
// has neither between it and the window, the same found going down from the window by its
// children's frames. None when the element at the point is not in `window`, or no such area holds
// the point. Each read is bounded by `window`'s messaging time-out at first, then by the longer
// retry time-outs; the area found has `window`'s time-out. Blocks the caller for the reads; any
// thread.
ScrollAreaSearch scrollAreaElement(Accessibility& accessibility, const AXUIElement& window, Point point);

// A wide snapshot of `area` alone (found by scrollAreaElement), standing in for one of its window
// while the area scrolls: what the window holds around the area stands still and need not be
// read again. `windowFrame` is the window's. As snapshotWindow otherwise.
std::optional<WindowSnapshot> snapshotArea(Accessibility& accessibility, const Clock& clock,
    const LineNodeSource* lines, const AXUIElement& area, const Rect& windowFrame, double deadline);

} // namespace plim::AccessibilityTarget
