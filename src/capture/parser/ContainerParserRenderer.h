#pragma once

#include "capture/elements/AXTreeNode.h"
#include "capture/parser/ContainerParserNodeTexts.h"
#include "capture/parser/ContainerParserSeenLines.h"
#include "capture/parser/ContainerParserSegment.h"
#include "capture/parser/ContainerParserTextualNodes.h"
#include "capture/parser/ContainerParserWalkState.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plim::ContainerParser {

// Whether a text box may be recognised as a badge.
enum class BadgeDetection { off, on };

// The context in which a node is rendered: the visible area and the memory of the parse. Copied
// freely; every copy shares the same memory. Its operations are pure functions of the tree they
// are given and of this context. Nodes are handed around by address: a list of nodes that an
// operation returns points into the tree it was given, which must outlive the list.
struct Renderer {
    struct Template;
    struct CardParts;

    // Lists nested deeper than this are rendered as ordinary content: rendering a list renders
    // its items, so each level of nesting costs a level of the call stack.
    static constexpr int deepestNestedList = 48;

    // The visible area; when present only what lies visibly inside it counts.
    std::optional<Rect> clip;
    // The memory of the current parse.
    std::shared_ptr<SeenLines> seen;
    // How many list renders enclose this renderer's renders.
    int listDepth = 0;
    // The own texts of nodes, worked out once per parse; made on first use when absent.
    mutable std::shared_ptr<NodeTexts> texts;

    bool operator==(const Renderer&) const = default;

    // A renderer with a fresh memory, for a new parse.
    static Renderer forParse(const std::optional<Rect>& clip);
    // The same renderer (same memory) with another clip.
    Renderer withClip(const std::optional<Rect>& newClip) const;

    // --- Tree walk and segments ---

    // The node's text: its card text when it is a card; otherwise its segments, flows laid out
    // into lines (with `layout` when some box lacks a usable frame) and passed through the
    // memory of seen lines, blocks as they are, joined by "\n" ("\n\n" next to a block).
    std::optional<QString> render(const AXTreeNode& node, const Template* layout = nullptr) const;

    // Collects the segments of `node` (the node being rendered) into `state`; close the flow
    // afterwards with closeFlow. Walks without recursion, so any depth is safe.
    void collectSegments(const AXTreeNode& node, WalkState& state) const;
    // The walk below a node with its parent, its path key and whether it and its parent sit
    // between two static texts.
    VisitResult collectSegments(const AXTreeNode& node, const AXTreeNode* parent, const QString& key,
        bool between, bool parentBetween, WalkState& state) const;
    // Moves the pending boxes into a flow segment. With a clip, paragraphs the clip cut are first
    // completed by boxes of `node` (the node being rendered) that lie at least half inside them.
    void closeFlow(WalkState& state, const AXTreeNode& node) const;
    // Every text box of the node without clip: a box with a usable frame stands for its subtree.
    // With `rows`, only the boxes that reach into that vertical range (top to bottom, ends
    // included) are kept; the walk is the same.
    // `textual`, when given, lets the walk pass by the subtrees whose own texts lie outside `rows`.
    std::vector<TextBox> collectAllBoxes(const AXTreeNode& node, const AXTreeNode* parent,
        std::optional<std::pair<double, double>> rows = std::nullopt, TextualNodes* textual = nullptr) const;
    // Whether the node has children and every one is a line of a text (subrole "PlimTextLine").
    static bool allChildrenAreLines(const AXTreeNode& node);
    // The boxes of one flow laid out by a learned list layout; none when the layout knows fewer
    // than half of them.
    static std::optional<QString> templateText(const std::vector<TextBox>& boxes, const Template& layout);

    // --- Text boxes ---

    // The box of the node's own text, or none: no own text, failing the clip test, or mostly
    // outside its parent's frame.
    std::optional<TextBox> textBox(
        const AXTreeNode& node, const AXTreeNode* parent, BadgeDetection badges) const;
    // The node's box, or else the boxes of its descendants, in tree order. A node under 3 x 3
    // points stands for nothing. `most` stops the collection once that many boxes are found.
    std::vector<TextBox> textBoxes(const AXTreeNode& node, const AXTreeNode* parent,
        std::size_t most = static_cast<std::size_t>(-1)) const;
    // Whether textBoxes of the node would give any box.
    bool hasTextBoxes(
        const AXTreeNode& node, const AXTreeNode* parent, TextualNodes* textual = nullptr) const;
    // textBoxes of each node without parent, in order.
    std::vector<TextBox> childTextBoxes(const std::vector<const AXTreeNode*>& nodes) const;

    // --- Cards ---

    std::optional<CardParts> cardParts(const AXTreeNode& node) const;
    // Title, then the meta texts joined by " · ", then the address, one per line.
    std::optional<QString> cardText(const AXTreeNode& node) const;
    std::vector<const AXTreeNode*> cardNodes(const std::vector<const AXTreeNode*>& nodes) const;
    // The links that have text, each with its text on one line.
    std::vector<std::pair<const AXTreeNode*, QString>> linkTexts(
        const std::vector<const AXTreeNode*>& links) const;

    // --- Repeated items ---

    // The node's children that form a list (its textual children when it is an "AXList", or a
    // vertical stack of at least three equal, left-aligned items of one role, each at least 1.8
    // text lines high); empty when they do not.
    std::vector<const AXTreeNode*> listItems(const AXTreeNode& node, TextualNodes* textual = nullptr) const;

    // --- Tables ---

    std::optional<Segment> tableSegment(const AXTreeNode& node) const;
    QString columnTitle(const AXTreeNode& column, const AXTreeNode* header) const;
    bool isTableCell(const AXTreeNode& child, const AXTreeNode* header) const;
    std::vector<const AXTreeNode*> visibleRows(const std::vector<AXTreeNode>& children) const;
    std::vector<std::vector<const AXTreeNode*>> visibleRowGroups(
        const std::vector<std::vector<const AXTreeNode*>>& rows) const;
    // One text per cell; a row is read under its own frame as clip when this renderer has one.
    std::vector<std::vector<QString>> cellTexts(const std::vector<std::vector<const AXTreeNode*>>& rows,
        const std::vector<std::optional<Rect>>& frames) const;
    QString cellText(const AXTreeNode& cell) const;

    // --- List sections and templates ---

    std::optional<Segment> listSegment(const std::vector<const AXTreeNode*>& items) const;
    std::optional<Template> learnTemplate(const AXTreeNode& item) const;
    // The text nodes under `node` with their path keys, depth first; tables and nested lists
    // below the node are not entered.
    std::vector<std::pair<QString, const AXTreeNode*>> collectTextPaths(
        const AXTreeNode& node, const QString& key) const;

    // The memory of own texts (made when the renderer has none yet).
    NodeTexts& nodeTexts() const;

private:
    // The same, sharing one memory of textual subtrees across the items of one list.
    std::optional<Template> learnTemplate(const AXTreeNode& item, TextualNodes& textual) const;
    std::vector<std::pair<QString, const AXTreeNode*>> collectTextPaths(
        const AXTreeNode& node, const QString& key, TextualNodes& textual) const;
    std::optional<QString> renderSegments(const AXTreeNode& node, const Template* layout) const;
    std::optional<VisitResult> enterNode(const AXTreeNode& node, const AXTreeNode* parent,
        const std::function<QString()>& keyOf, bool parentBetween, WalkState& state) const;
};

} // namespace plim::ContainerParser
