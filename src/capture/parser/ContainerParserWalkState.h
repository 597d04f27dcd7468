#pragma once

#include "capture/elements/AXTreeNode.h"
#include "capture/parser/ContainerParserSegment.h"
#include "capture/parser/ContainerParserTextualNodes.h"

#include <optional>
#include <vector>

namespace plim::ContainerParser {

// What a walk is for.
enum class WalkPurpose {
    // The segments are rendered or measured: every block is built.
    output,
    // Only the layout of the running text matters (learning a list item's layout): a nested
    // list still closes the flow and counts as a block, but its text is not built, since it
    // would be thrown away.
    layout,
};

// The state of one walk over a subtree, made fresh for each render (or other collection of
// segments) and dropped when it returns.
struct WalkState {
    WalkState() = default;
    WalkState(const WalkState&) = delete;
    WalkState& operator=(const WalkState&) = delete;

    // The open flow: boxes collected since the last segment was closed.
    std::vector<TextBox> pending;
    // Source of line numbers; every use takes its value and then adds 1.
    int lineCounter = 0;
    // The output, in document order.
    std::vector<Segment> segments;
    // Every text box of the rendered node without clip, computed at most once, by the first
    // flow that needs it.
    std::optional<std::vector<TextBox>> completion;

    // The node the walk started at (the node being rendered).
    const AXTreeNode* rendered = nullptr;
    WalkPurpose purpose = WalkPurpose::output;
    // Whether boxes get their path keys. Keys are read only where a list layout is learned or
    // applied, so a render without a layout leaves them empty and saves the subtree scans that
    // numbering the children takes.
    bool withKeys = true;
    // Which subtrees hold text: one lent by the caller, or else one of the walk's own, made by
    // the first visit from the renderer's memory of own texts.
    TextualNodes* textual = nullptr;
    std::optional<TextualNodes> ownTextual;
};

// What visiting one node adds: how many lines it adds to the open flow (0 for nothing, 1 for
// one box or one inline unit, 2 for a heading, otherwise its number of boxes), and whether it
// closed the flow and put out a block.
struct VisitResult {
    int count = 0;
    bool block = false;

    bool operator==(const VisitResult&) const = default;
};

} // namespace plim::ContainerParser
