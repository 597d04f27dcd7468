#pragma once

#include "capture/elements/AXTreeNode.h"
#include "capture/elements/AccessibilityTargetNodeBudget.h"
#include "model/Date.h"
#include "model/Rect.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

#include <optional>

namespace plim {
class LineNodeSource;
}

namespace plim::AccessibilityTarget {

// The deepest level a capture reads: an element at depth 48 or more is left out.
constexpr int deepestCapturedLevel = 47;
// The longest text value a capture keeps, in characters.
constexpr int longestCapturedText = 20'000;

// Reads `element` and its descendants into a tree, one 13-attribute request per element (text
// elements and sliders cost one or two more). The capture is bounded by the node budget (one per
// element read, shared by every level), by the deadline (tested, against `clock`, before each
// element and each child; a slow answer is bounded by the element's messaging time-out), by the
// depth, and limited to `clip` (accessibility space) when one is given: below the top, an element
// at least 1 pt by 1 pt whose frame misses the clip is left out, and scroll areas, web areas and
// windows cut the clip of their children to their own frame. Hidden elements are left out with
// their subtree. A node whose children were not all visited because budget or time ran out is
// marked truncated.
//
// With `lines`, a text element that the source can read by line is captured as its visible line
// nodes instead of its value, address and children.
//
// A password field (isSecureField) is captured with its role, frame and title but never asked
// for its value or lines. Absent when the element itself is not read (budget spent, deadline
// passed, too deep, the request failed, hidden, outside the clip, or already captured).
// Synchronous on the caller's thread; never throws.
std::optional<AXTreeNode> captureTree(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, const std::optional<Rect>& clip, int depth, NodeBudget& budget, Date deadline,
    const LineNodeSource* lines);

} // namespace plim::AccessibilityTarget
