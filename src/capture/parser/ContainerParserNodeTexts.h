#pragma once

#include "capture/elements/AXTreeNode.h"

#include <QHash>
#include <QString>

#include <optional>

namespace plim::ContainerParser {

// Remembers the own text of nodes (ownText), so that the many rules that ask about the same node
// during a parse work it out once; nodes that cannot have one (mayHaveOwnText) are answered
// without being remembered. An answer is found by the node's address and used only while
// the node at that address still has the fields it was worked out from, so a memory that outlives
// one tree never answers for another. Not thread-safe.
class NodeTexts {
public:
    // ownText of the node.
    std::optional<QString> ownText(const AXTreeNode& node);

private:
    struct Entry {
        // The fields ownText reads, held (shared, not copied) to recognise the node.
        std::optional<QString> role;
        std::optional<QString> subrole;
        std::optional<QString> value;
        std::optional<QString> title;
        std::optional<QString> label;
        std::optional<Rect> frame;
        bool hasChildren = false;
        std::optional<QString> text;
    };

    static bool describes(const Entry& entry, const AXTreeNode& node);

    // Open addressing: a parse asks about tens of thousands of nodes, and a chained table spends
    // its time following chains through memory.
    QHash<const AXTreeNode*, Entry> m_entries;
};

} // namespace plim::ContainerParser
