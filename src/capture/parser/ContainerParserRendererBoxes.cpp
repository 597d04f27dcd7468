/*
 * Turns accessibility nodes into text boxes, the units the renderer later arranges in lines.
 * textBox decides a single node: it needs text of its own, must pass the clip and must lie mostly
 * inside its parent. textBoxes walks a subtree with that test and does not descend below a node
 * that gave a box, so a parent's text stands for its whole subtree. hasTextBoxes only answers
 * whether such a walk would find something, and can use a shared memory to pass by subtrees.
 */
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserBasics.h"

#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserNodeText.h"
#include "capture/parser/ContainerParserNodeTexts.h"
#include "capture/parser/ContainerParserTextualNodes.h"

namespace plim::ContainerParser {

namespace {

} // namespace

std::optional<TextBox> Renderer::textBox(
    const AXTreeNode& node, const AXTreeNode* parent, BadgeDetection badges) const
{
    std::optional<QString> text = nodeTexts().ownText(node);
    if (!text) {
        return std::nullopt;
    }
    if (!passesClip(node.frame, clip)) {
        return std::nullopt;
    }
    const bool badge = badges == BadgeDetection::on && parent != nullptr && isBadge(node, *parent, *text);
    // A node under 2 units or a parent under 4 on either side is too small to judge by, so the
    // overlap test is skipped and the text stays.
    if (node.frame && node.frame->width() >= 2 && node.frame->height() >= 2 && parent != nullptr
        && parent->frame && parent->frame->width() >= 4 && parent->frame->height() >= 4) {
        const Rect inside = node.frame->intersection(*parent->frame);
        // A 100 by 20 node has area 2000: with 999 of it inside the parent it is dropped, with
        // 1000 it stays.
        if (inside.isNull() || area(inside) < 0.5 * area(*node.frame)) {
            return std::nullopt;
        }
    }
    // Line -1 and the empty key are placeholders that enterNode fills in when the segment walk
    // takes the box.
    return TextBox { std::move(*text), node.frame, badge, -1, QString() };
}

std::vector<TextBox> Renderer::textBoxes(
    const AXTreeNode& node, const AXTreeNode* parent, std::size_t most) const
{
    std::vector<TextBox> boxes;
    std::vector<std::pair<const AXTreeNode*, const AXTreeNode*>> pending { { &node, parent } };
    while (!pending.empty() && boxes.size() < most) {
        const auto [current, currentParent] = pending.back();
        pending.pop_back();
        if (std::optional<TextBox> box = textBox(*current, currentParent, BadgeDetection::on)) {
            boxes.push_back(std::move(*box));
            continue;
        }
        // The node's own text was tried first, so a tiny node loses only its descendants.
        if (isTiny(current->frame)) {
            continue;
        }
        // Pushed last to first, so that the stack gives the children back in document order.
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
            pending.emplace_back(&*child, current);
        }
    }
    return boxes;
}

bool Renderer::hasTextBoxes(const AXTreeNode& node, const AXTreeNode* parent, TextualNodes* textual) const
{
    if (textual == nullptr) {
        return !textBoxes(node, parent, 1).empty();
    }
    // The walk of textBoxes, leaving out the subtrees that hold no own text that passes the
    // clip: they cannot give a box, and the memory knows them without walking them again. With a
    // clip that is most of a long page, which every list test of the walk would otherwise scan.
    std::vector<std::pair<const AXTreeNode*, const AXTreeNode*>> pending { { &node, parent } };
    while (!pending.empty()) {
        const auto [current, currentParent] = pending.back();
        pending.pop_back();
        if ((clip && !textual->extent(*current).reaches(clip->minY(), clip->maxY()))
            || !textual->hasVisibleText(*current, clip)) {
            continue;
        }
        // Badge detection cannot change whether there is a box, so it is left off here.
        if (textBox(*current, currentParent, BadgeDetection::off)) {
            return true;
        }
        if (isTiny(current->frame)) {
            continue;
        }
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
            pending.emplace_back(&*child, current);
        }
    }
    return false;
}

std::vector<TextBox> Renderer::childTextBoxes(const std::vector<const AXTreeNode*>& nodes) const
{
    std::vector<TextBox> boxes;
    for (const AXTreeNode* node : nodes) {
        // The null parent means that these top nodes get neither the badge test nor the overlap
        // test.
        std::vector<TextBox> more = textBoxes(*node, nullptr);
        boxes.insert(boxes.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return boxes;
}

} // namespace plim::ContainerParser
