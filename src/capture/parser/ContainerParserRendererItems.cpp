/*
 * Decides whether a node's children form a list, and returns those that hold text or nothing at
 * all. A node with the list role needs only two such children. Other nodes must prove it by shape:
 * children of one role, stacked in one column, each clearly taller than a line of text. The tests
 * run from cheap to costly, with the text boxes measured last.
 */
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserBasics.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim::ContainerParser {

namespace {

constexpr double alignmentTolerance = 2;
// Neighbours may overlap by this much: after an item ending at 100 the next may start at 98, but
// not at 97.
constexpr double stackOverlapTolerance = 2;
// With a lowest text box of 10, each framed item must be at least 18 high; plain stacked lines of
// text fail this.
constexpr double minimumTextLines = 1.8;
constexpr std::size_t minimumStackedItems = 3;

const QSet<QString>& landmarkSubroles()
{
    static const QSet<QString> subroles { QStringLiteral("AXLandmarkMain"),
        QStringLiteral("AXLandmarkBanner"), QStringLiteral("AXLandmarkContentInfo"),
        QStringLiteral("AXLandmarkNavigation"), QStringLiteral("AXLandmarkRegion"),
        QStringLiteral("AXLandmarkComplementary"), QStringLiteral("AXLandmarkSearch"),
        QStringLiteral("AXLandmarkForm") };
    return subroles;
}

} // namespace

std::vector<const AXTreeNode*> Renderer::listItems(const AXTreeNode& node, TextualNodes* textual) const
{
    if (node.children.size() < 2) {
        return {};
    }
    std::vector<const AXTreeNode*> items;
    for (const AXTreeNode& child : node.children) {
        if (hasTextBoxes(child, nullptr, textual)) {
            items.push_back(&child);
        }
    }
    if (items.size() < 2) {
        return {};
    }
    if (node.role == QStringLiteral("AXList")) {
        return items;
    }

    for (const AXTreeNode* item : items) {
        if (landmarkSubroles().contains(item->subrole.value_or(QString()))) {
            return {};
        }
    }
    const std::optional<QString>& role = items.front()->role;
    for (const AXTreeNode* item : items) {
        if (!item->role || item->role != role) {
            return {};
        }
    }

    // Items without a usable frame take no part in the geometry tests, yet they stay in the
    // result.
    std::vector<const AXTreeNode*> framed;
    for (const AXTreeNode* item : items) {
        if (hasUsableFrame(item->frame)) {
            framed.push_back(item);
        }
    }
    if (framed.size() < minimumStackedItems) {
        return {};
    }
    const Rect& first = *framed.front()->frame;
    for (const AXTreeNode* item : framed) {
        const Rect& frame = *item->frame;
        if (std::abs(frame.minX() - first.minX()) > alignmentTolerance
            || std::abs(frame.width() - first.width()) > alignmentTolerance) {
            return {};
        }
    }
    for (std::size_t i = 1; i < framed.size(); ++i) {
        if (framed[i]->frame->minY() < framed[i - 1]->frame->maxY() - stackOverlapTolerance) {
            return {};
        }
    }

    // The lowest text box stands for the height of one line. It stays infinite when no box has a
    // usable frame, and the node is then refused.
    double lowest = std::numeric_limits<double>::infinity();
    for (const TextBox& box : childTextBoxes(framed)) {
        if (hasUsableFrame(box.frame)) {
            lowest = std::min(lowest, box.frame->height());
        }
    }
    if (!std::isfinite(lowest) || lowest <= 0) {
        return {};
    }
    for (const AXTreeNode* item : framed) {
        if (item->frame->height() < minimumTextLines * lowest) {
            return {};
        }
    }
    return items;
}

} // namespace plim::ContainerParser
