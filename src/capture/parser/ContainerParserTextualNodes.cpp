#include "capture/parser/ContainerParserTextualNodes.h"

#include "capture/parser/ContainerParserNodeTexts.h"

#include <vector>

namespace plim::ContainerParser {

bool TextualNodes::hasOwnText(const AXTreeNode& node)
{
    if (const auto found = m_known.find(&node); found != m_known.end()) {
        return found->second;
    }
    // Post-order with an explicit stack: a node is settled once all its children are.
    struct Pending {
        const AXTreeNode* node;
        bool childrenPushed;
    };
    std::vector<Pending> pending { { &node, false } };
    while (!pending.empty()) {
        const Pending top = pending.back();
        if (m_known.count(top.node) != 0) {
            pending.pop_back();
            continue;
        }
        if (m_texts.ownText(*top.node)) {
            // Its children are not needed for this answer; they are settled when asked.
            m_known.emplace(top.node, true);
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
            if (m_known.at(&child)) {
                any = true;
                break;
            }
        }
        m_known.emplace(top.node, any);
        pending.pop_back();
    }
    return m_known.at(&node);
}

} // namespace plim::ContainerParser
