#pragma once

#include "capture/elements/AXTreeNode.h"
#include "capture/parser/ContainerParserParagraph.h"
#include "capture/parser/ContainerParserRenderer.h"

#include <QString>

#include <optional>
#include <vector>

namespace plim::TextRangeTarget {

// The subrole of the line nodes that a capture puts under a multi-line text element, one per
// visible line.
inline const QString& lineNodeSubrole()
{
    static const QString subrole = QStringLiteral("PlimTextLine");
    return subrole;
}

// What the parser makes of a text element captured as line nodes.
struct LineBlock {
    // The lines' text, cleaned of carriage returns and line-end spaces, trimmed.
    QString text;
    // The rectangles of the lines that show text.
    std::vector<Rect> frames;
    // One per paragraph (lines up to one ending in a line break) that has a rectangle.
    std::vector<ContainerParser::Paragraph> parts;

    bool operator==(const LineBlock&) const = default;
};

// The block of a node whose children are line nodes: the lines that pass the renderer's clip,
// from the first to the last that shows text. None when no line passes or none shows text.
std::optional<LineBlock> textLineBlock(const AXTreeNode& node, const ContainerParser::Renderer& renderer);

// The nodes that pass the renderer's clip test, in order.
std::vector<const AXTreeNode*> visibleLineNodes(
    const std::vector<AXTreeNode>& nodes, const ContainerParser::Renderer& renderer);

// Splits at line feeds, drops carriage returns and the spaces and tabs at each line's end, joins
// with line feeds and trims the whole.
QString cleanLines(const QString& text);

} // namespace plim::TextRangeTarget
