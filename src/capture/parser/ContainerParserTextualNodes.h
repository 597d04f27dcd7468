#pragma once

#include "capture/elements/AXTreeNode.h"

#include <unordered_map>

namespace plim::ContainerParser {

class NodeTexts;

// Remembers which subtrees hold a node with own text, so that a walk which asks it for every
// node of a deep tree does not scan the same subtrees again and again. Keyed by address: one
// instance serves one operation on one tree, which stays alive and unchanged meanwhile.
class TextualNodes {
public:
    explicit TextualNodes(NodeTexts& texts)
        : m_texts(texts)
    {
    }

    // Whether the node or any of its descendants has own text. Walks the subtree without
    // recursion the first time and answers from memory after that.
    bool hasOwnText(const AXTreeNode& node);
    // The memory of own texts it asks.
    NodeTexts& texts() const { return m_texts; }

private:
    NodeTexts& m_texts;
    std::unordered_map<const AXTreeNode*, bool> m_known;
};

} // namespace plim::ContainerParser
