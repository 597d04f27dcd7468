#include "capture/parser/ContainerParserTextualNodes.h"

#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserNodeText.h"
#include "capture/parser/ContainerParserNodeTexts.h"
#include "capture/parser/TextRangeTargetLineBlock.h"

#include <algorithm>
#include <limits>

#include <vector>

namespace plim::ContainerParser {

namespace {

// Settles `holds` for the node and every descendant it needs, in post-order with an explicit
// stack (a node is settled once all its children are), so that any depth is safe.
template <typename Holds>
bool settle(QHash<const AXTreeNode*, bool>& known, const AXTreeNode& node, const Holds& holds)
{
    if (const auto found = known.constFind(&node); found != known.cend()) {
        return found.value();
    }
    struct Pending {
        const AXTreeNode* node;
        bool childrenPushed;
    };
    std::vector<Pending> pending { { &node, false } };
    while (!pending.empty()) {
        const Pending top = pending.back();
        if (known.contains(top.node)) {
            pending.pop_back();
            continue;
        }
        if (holds(*top.node)) {
            // Its children are not needed for this answer; they are settled when asked.
            known.insert(top.node, true);
            pending.pop_back();
            continue;
        }
        if (!top.childrenPushed) {
            pending.back().childrenPushed = true;
            for (const AXTreeNode& child : top.node->children) {
                pending.push_back({ &child, false });
            }
            continue;
        }
        bool any = false;
        for (const AXTreeNode& child : top.node->children) {
            if (known.value(&child)) {
                any = true;
                break;
            }
        }
        known.insert(top.node, any);
        pending.pop_back();
    }
    return known.value(&node);
}

} // namespace

bool TextualNodes::hasVisibleText(const AXTreeNode& node, const std::optional<Rect>& clip)
{
    if (clip != m_visibleClip) {
        m_visible.clear();
        m_visibleClip = clip;
    }
    return settle(m_visible, node,
        [&](const AXTreeNode& current) { return passesClip(current.frame, clip) && m_texts.ownText(current); });
}

TextualNodes::Extent TextualNodes::ownExtent(const AXTreeNode& node)
{
    Extent made { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        !(node.role && isTableRole(*node.role)) };
    // Whether the node may show a text of its own is enough here and cheap to tell; what the text
    // is, is worked out only for nodes that a read comes near.
    if (node.frame && mayHaveOwnText(node)) {
        made.top = node.frame->minY();
        made.bottom = node.frame->maxY();
    }
    return made;
}

TextualNodes::Extent TextualNodes::extent(const AXTreeNode& node)
{
    // Most nodes of a page are leaves: theirs is told from the node alone (a leaf holds no run of
    // text lines), and not remembered.
    if (node.children.empty()) {
        return ownExtent(node);
    }
    if (const auto found = m_extents.constFind(&node); found != m_extents.cend()) {
        return found.value();
    }
    // Post-order with an explicit stack, so that any depth is safe. Each open node gathers its
    // children's extents as they are settled, and whether every child is a text line (as
    // Renderer::allChildrenAreLines) on the same pass. Only nodes with grandchildren are
    // remembered: a node whose children are all leaves is told again from them at less than the
    // cost of remembering it, and most nodes with children on a page are such nodes.
    struct Open {
        const AXTreeNode* node;
        std::size_t next;
        Extent made;
        bool allLines = true;
        bool remembered = false;
    };
    const auto merge = [](Extent& into, const Extent& below) {
        into.top = std::min(into.top, below.top);
        into.bottom = std::max(into.bottom, below.bottom);
        into.inert = into.inert && below.inert;
    };
    std::vector<Open> open { { &node, 0, ownExtent(node) } };
    while (true) {
        Open& top = open.back();
        if (top.next < top.node->children.size()) {
            const AXTreeNode& child = top.node->children[top.next++];
            top.allLines = top.allLines && child.subrole == TextRangeTarget::lineNodeSubrole();
            if (child.children.empty()) {
                merge(top.made, ownExtent(child));
                continue;
            }
            top.remembered = true;
            if (const auto found = m_extents.constFind(&child); found != m_extents.cend()) {
                merge(top.made, found.value());
            } else {
                open.push_back({ &child, 0, ownExtent(child) });
            }
            continue;
        }
        Open settled = top;
        open.pop_back();
        settled.made.inert = settled.made.inert && !settled.allLines;
        if (settled.remembered) {
            m_extents.insert(settled.node, settled.made);
        }
        if (open.empty()) {
            return settled.made;
        }
        merge(open.back().made, settled.made);
    }
}

bool TextualNodes::hasOwnText(const AXTreeNode& node)
{
    return settle(m_known, node, [&](const AXTreeNode& current) { return bool(m_texts.ownText(current)); });
}

} // namespace plim::ContainerParser
