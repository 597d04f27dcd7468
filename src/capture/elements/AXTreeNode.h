#pragma once

#include "model/Rect.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace plim {

// One element of a captured accessibility tree: what was read of it, and the children that were
// captured, in the element's own order. Rectangles are in the accessibility space (origin at the
// top-left of the first screen, y down), in points. A plain value: it refers to nothing in the
// other application, so it can be kept, compared and handed between threads freely.
//
// A line node (one visible line of a text element) has the role "AXStaticText", the subrole
// "PlimTextLine", the line's text as `value` and its rectangle as `frame`, and nothing else.
struct AXTreeNode {
    std::optional<QString> role; // "AXRole"
    std::optional<QString> subrole; // "AXSubrole"
    std::optional<QString> title; // "AXTitle"
    // The text of a text element (at most 20,000 characters), or the text of a line node.
    std::optional<QString> value;
    std::optional<double> number; // a slider's current value
    std::optional<double> maxValue; // a slider's "AXMaxValue"
    std::optional<QString> valueDescription; // "AXValueDescription"
    std::optional<QString> label; // "AXDescription"
    std::optional<QUrl> url; // "AXURL"
    std::optional<Rect> frame; // from "AXPosition" and "AXSize"
    bool selected = false; // "AXSelected"
    // The capture ran out of nodes or time before it had visited every child.
    bool truncated = false;
    std::vector<AXTreeNode> children;

    // Field by field; numbers as numbers (NaN equals nothing), rectangles as stored.
    bool operator==(const AXTreeNode&) const = default;

    // Appends this node and then all its descendants, depth first in child order.
    void collectNodes(std::vector<AXTreeNode>& list) const;
    // This node followed by all its descendants, in the order of collectNodes.
    std::vector<AXTreeNode> allNodes() const;
    // Whether this node or any descendant has `truncated` set.
    bool containsTruncated() const;
};

} // namespace plim
