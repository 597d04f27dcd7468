#pragma once

#include "capture/elements/AXTreeNode.h"

#include <QHash>

#include <optional>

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
    // Whether the node or any of its descendants has own text and a frame that passes the clip
    // test: where this is false no text box can come out of the subtree under that clip,
    // whatever the parents. Remembered for one clip at a time.
    bool hasVisibleText(const AXTreeNode& node, const std::optional<Rect>& clip);

    // What a subtree holds, as far as a clipped read needs to know before walking it: the rows
    // covered by the frames of its nodes that may show own text (mayHaveOwnText; top above bottom
    // when there are none), and whether it holds nothing that closes the running text without
    // showing any (a table, a run of text lines).
    struct Extent {
        double top = 0;
        double bottom = 0;
        bool inert = true;

        // Whether a framed own text of the subtree reaches into rows `from` to `to`.
        bool reaches(double from, double to) const { return top <= to && bottom >= from; }
    };
    Extent extent(const AXTreeNode& node);
    // The memory of own texts it asks.
    NodeTexts& texts() const { return m_texts; }

private:
    // The node's own part of its extent, its children left out.
    static Extent ownExtent(const AXTreeNode& node);

    NodeTexts& m_texts;
    QHash<const AXTreeNode*, bool> m_known;
    std::optional<Rect> m_visibleClip;
    QHash<const AXTreeNode*, bool> m_visible;
    QHash<const AXTreeNode*, Extent> m_extents;
};

} // namespace plim::ContainerParser
