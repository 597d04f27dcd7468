#include "capture/parser/ContainerParserNodeTexts.h"

#include "capture/parser/ContainerParserNodeText.h"

namespace plim::ContainerParser {

namespace {

// Equal texts; the same shared data is recognised without comparing the characters.
bool sameText(const std::optional<QString>& kept, const std::optional<QString>& current)
{
    if (kept.has_value() != current.has_value()) {
        return false;
    }
    if (!kept) {
        return true;
    }
    return (kept->constData() == current->constData() && kept->size() == current->size())
        || *kept == *current;
}

} // namespace

bool NodeTexts::describes(const Entry& entry, const AXTreeNode& node)
{
    return entry.hasChildren == !node.children.empty() && entry.frame == node.frame
        && sameText(entry.role, node.role) && sameText(entry.subrole, node.subrole)
        && sameText(entry.value, node.value) && sameText(entry.title, node.title)
        && sameText(entry.label, node.label);
}

std::optional<QString> NodeTexts::ownText(const AXTreeNode& node)
{
    // Most nodes of a page only hold others: nothing to work out, nothing to remember.
    if (!mayHaveOwnText(node)) {
        return std::nullopt;
    }
    const auto before = m_entries.size();
    Entry& entry = m_entries[&node];
    const bool inserted = m_entries.size() != before;
    if (inserted || !describes(entry, node)) {
        entry = Entry { node.role, node.subrole, node.value, node.title, node.label, node.frame,
            !node.children.empty(), ContainerParser::ownText(node) };
    }
    return entry.text;
}

} // namespace plim::ContainerParser
