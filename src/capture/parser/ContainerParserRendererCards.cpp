/*
 * Recognises a node that reads as one card, such as a teaser with a picture, a title and a link,
 * and writes it as a few lines. cardParts does the recognition in a row of refusals and then picks
 * title, link target and remaining texts; cardText formats the result, and cardNodes filters a
 * list of nodes by the same test. An empty result means "not a card", upon which callers such as
 * render go on to the ordinary segment walk.
 */
#include "capture/parser/ContainerParserCardParts.h"
#include "capture/parser/ContainerParserBasics.h"
#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserTextMeasure.h"
#include "model/TextHelpers.h"

#include <QStringList>

namespace plim::ContainerParser {

namespace {

// Least share of the node's area an image needs to count as its picture: in a 300 by 200 node,
// 9000 of 60000.
constexpr double pictureShare = 0.15;
constexpr std::size_t fewestBoxes = 2;
// Both bounds are inclusive, so nodes with 2 to 16 boxes can be cards.
constexpr std::size_t mostBoxes = 16;
constexpr qsizetype longestBoxText = 200;

// The node and all its descendants, the node first, depth first in child order.
std::vector<const AXTreeNode*> nodesInOrder(const AXTreeNode& root)
{
    std::vector<const AXTreeNode*> nodes;
    std::vector<const AXTreeNode*> pending { &root };
    while (!pending.empty()) {
        const AXTreeNode* node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            pending.push_back(&*child);
        }
    }
    return nodes;
}

// Asked of every node under each node tested as a card, the whole page among them: a view of a
// constant is compared by length first and then unit by unit.
bool hasRole(const AXTreeNode& node, QStringView role)
{
    return node.role && QStringView(*node.role) == role;
}

constexpr QStringView linkRole = u"AXLink";

bool isLinkWithAddress(const AXTreeNode& node)
{
    return node.url.has_value() && hasRole(node, linkRole);
}

} // namespace

// A link without text gives no entry, so the result can be shorter than the input and the two must
// not be matched by index.
std::vector<std::pair<const AXTreeNode*, QString>> Renderer::linkTexts(
    const std::vector<const AXTreeNode*>& links) const
{
    std::vector<std::pair<const AXTreeNode*, QString>> texts;
    for (const AXTreeNode* link : links) {
        if (std::optional<QString> text = lineText(textBoxes(*link, nullptr))) {
            texts.emplace_back(link, oneLine(*text));
        }
    }
    return texts;
}

std::optional<Renderer::CardParts> Renderer::cardParts(const AXTreeNode& node) const
{
    // The frame is tested first: it needs no walk, and most nodes fail it.
    if (!node.frame || !(area(*node.frame) > 0)) {
        return std::nullopt;
    }
    const double nodeArea = area(*node.frame);
    const std::vector<const AXTreeNode*> nodes = nodesInOrder(node);

    std::vector<const AXTreeNode*> images;
    std::vector<const AXTreeNode*> links;
    const AXTreeNode* heading = nullptr;
    for (const AXTreeNode* candidate : nodes) {
        if (hasRole(*candidate, imageRole()) && candidate->frame
            && area(*candidate->frame) >= pictureShare * nodeArea) {
            images.push_back(candidate);
        }
        if (isLinkWithAddress(*candidate)) {
            links.push_back(candidate);
        }
        if (heading == nullptr && hasRole(*candidate, headingRole())) {
            heading = candidate;
        }
    }
    const AXTreeNode* headingLink = nullptr;
    if (heading != nullptr) {
        // The walk includes the heading itself and stops at the first link with an address in
        // document order.
        for (const AXTreeNode* candidate : nodesInOrder(*heading)) {
            if (isLinkWithAddress(*candidate)) {
                headingLink = candidate;
                break;
            }
        }
    }
    if (links.empty()) {
        return std::nullopt;
    }

    const AXTreeNode* picture = nullptr;
    // One picture is enough. With none, a link inside the heading must take its place, and two or
    // more pictures refuse the node.
    if (images.size() == 1) {
        picture = images.front();
    } else if (!images.empty() || headingLink == nullptr) {
        return std::nullopt;
    }

    // One box past the most allowed is enough to refuse the node.
    const std::vector<TextBox> boxes = textBoxes(node, nullptr, mostBoxes + 1);
    if (boxes.size() < fewestBoxes || boxes.size() > mostBoxes) {
        return std::nullopt;
    }
    for (const TextBox& box : boxes) {
        if (characterCount(box.text) > longestBoxText) {
            return std::nullopt;
        }
    }

    TextualNodes textual(nodeTexts());
    // Starts at 1 to leave out the node itself: only a list further down shows that it holds
    // several things rather than one.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        if (!listItems(*nodes[i], &textual).empty()) {
            return std::nullopt;
        }
    }

    const auto texts = linkTexts(links);
    std::optional<QString> title;
    if (heading != nullptr) {
        if (std::optional<QString> text = lineText(textBoxes(*heading, nullptr))) {
            title = oneLine(*text);
        }
    }
    if (!title) {
        for (const auto& [link, text] : texts) {
            // The longest link text becomes the title; the strict comparison keeps the earlier one
            // when two are equally long.
            if (!title || characterCount(text) > characterCount(*title)) {
                title = text;
            }
        }
    }
    if (!title) {
        return std::nullopt;
    }

    const AXTreeNode* target = headingLink;
    if (target == nullptr) {
        for (const auto& [link, text] : texts) {
            // Either text may hold the other: a title "Blue chair" matches a link "Blue chair,
            // oak" and also a link "chair".
            if (text.contains(*title) || title->contains(text)) {
                target = link;
                break;
            }
        }
    }
    if (target == nullptr) {
        // The empty case was refused above, so front() exists and the target has an address.
        target = links.front();
    }

    std::vector<TextBox> outer;
    std::vector<TextBox> inner;
    for (const TextBox& box : boxes) {
        // Text that the title already holds would only be repeated in the meta line.
        if (title->contains(box.text)) {
            continue;
        }
        // The middle of the box decides, so a caption that merely touches the picture's edge
        // counts as outside.
        const bool overPicture = box.frame && picture != nullptr && picture->frame
            && picture->frame->contains(Point { box.frame->midX(), box.frame->midY() });
        (overPicture ? inner : outer).push_back(box);
    }
    CardParts parts { *title, {}, target->url };
    // Texts beside the picture come first and those lying on it last; within each group the order
    // is that of the laid out lines.
    for (const std::vector<TextBox>* group : { &outer, &inner }) {
        for (const Line& line : lines(*group)) {
            for (const TextBox& box : line) {
                const QString text = boxText(box, box.isBadge);
                if (!parts.meta.contains(text)) {
                    parts.meta.append(text);
                }
            }
        }
    }
    return parts;
}

std::optional<QString> Renderer::cardText(const AXTreeNode& node) const
{
    const std::optional<CardParts> parts = cardParts(node);
    if (!parts) {
        return std::nullopt;
    }
    // The output is the title, then the meta texts on one line when there are any, then the
    // address on a line of its own.
    QStringList lines { parts->title };
    if (!parts->meta.isEmpty()) {
        lines.append(parts->meta.join(QStringLiteral(" · ")));
    }
    if (parts->link) {
        lines.append(parts->link->toString(QUrl::FullyEncoded));
    }
    return lines.join(u'\n');
}

std::vector<const AXTreeNode*> Renderer::cardNodes(const std::vector<const AXTreeNode*>& nodes) const
{
    std::vector<const AXTreeNode*> cards;
    for (const AXTreeNode* node : nodes) {
        if (cardParts(*node)) {
            cards.push_back(node);
        }
    }
    return cards;
}

} // namespace plim::ContainerParser
