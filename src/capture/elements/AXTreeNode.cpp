#include "capture/elements/AXTreeNode.h"

namespace plim {

// Both walks keep their own stack, so a tree of any depth is walked without deep recursion.

void AXTreeNode::collectNodes(std::vector<AXTreeNode>& list) const
{
    std::vector<const AXTreeNode*> pending { this };
    while (!pending.empty()) {
        const AXTreeNode* node = pending.back();
        pending.pop_back();
        list.push_back(*node);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
}

std::vector<AXTreeNode> AXTreeNode::allNodes() const
{
    std::vector<AXTreeNode> list;
    collectNodes(list);
    return list;
}

bool AXTreeNode::containsTruncated() const
{
    std::vector<const AXTreeNode*> pending { this };
    while (!pending.empty()) {
        const AXTreeNode* node = pending.back();
        pending.pop_back();
        if (node->truncated) {
            return true;
        }
        for (const AXTreeNode& child : node->children) {
            pending.push_back(&child);
        }
    }
    return false;
}

} // namespace plim
