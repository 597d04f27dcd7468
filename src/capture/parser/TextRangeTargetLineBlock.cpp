/*
 * Rebuilds running text from the line nodes of a captured text element. textLineBlock picks the
 * lines inside the clip, cuts blank ones off both ends, and gathers the rest twice: into the whole
 * text and into paragraphs with their own rectangles. Both go through cleanLines, so they follow
 * the same whitespace rules.
 */
#include "capture/parser/TextRangeTargetLineBlock.h"

#include "capture/parser/ContainerParserLayout.h"
#include "model/TextHelpers.h"

#include <QStringList>

namespace plim::TextRangeTarget {

namespace {

bool hasText(const AXTreeNode& line)
{
    return line.value && trimmedOrNil(*line.value).has_value();
}

bool endsParagraph(const QString& value)
{
    return value.endsWith(u'\n') || value.endsWith(u'\r');
}

} // namespace

std::vector<const AXTreeNode*> visibleLineNodes(
    const std::vector<AXTreeNode>& nodes, const ContainerParser::Renderer& renderer)
{
    std::vector<const AXTreeNode*> visible;
    for (const AXTreeNode& node : nodes) {
        if (ContainerParser::passesClip(node.frame, renderer.clip)) {
            visible.push_back(&node);
        }
    }
    return visible;
}

QString cleanLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    // The carriage return goes first, so that spaces before it become the line's end: "a \r" ends
    // up as "a".
    for (QString& line : lines) {
        line.remove(u'\r');
        qsizetype end = line.size();
        while (end > 0 && (line[end - 1] == u' ' || line[end - 1] == u'\t')) {
            --end;
        }
        line.truncate(end);
    }
    return trimmedOrNil(lines.join(u'\n')).value_or(QString());
}

std::optional<LineBlock> textLineBlock(const AXTreeNode& node, const ContainerParser::Renderer& renderer)
{
    const std::vector<const AXTreeNode*> visible = visibleLineNodes(node.children, renderer);
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (hasText(*visible[i])) {
            first = first.value_or(i);
            last = i;
        }
    }
    if (!first) {
        return std::nullopt;
    }

    LineBlock block;
    QString whole;
    QString paragraph;
    Rect paragraphFrame = Rect::null();
    for (std::size_t i = *first; i <= last; ++i) {
        const AXTreeNode& line = *visible[i];
        // Blank lines add their characters to the text but no rectangle, so frames covers only
        // lines that show text.
        if (hasText(line) && line.frame) {
            block.frames.push_back(*line.frame);
            paragraphFrame = paragraphFrame.unionWith(*line.frame);
        }
        const QString value = line.value.value_or(QString());
        paragraph += value;
        whole += value;
        // The last line closes its paragraph even without a line break; otherwise its text would
        // be missing from parts.
        if (endsParagraph(value) || i == last) {
            // A paragraph whose lines have no frames yields no part, though its text still counts
            // in the whole.
            if (!paragraphFrame.isNull()) {
                QString cleaned = cleanLines(paragraph);
                if (!cleaned.isEmpty()) {
                    block.parts.push_back(ContainerParser::Paragraph { paragraphFrame, std::move(cleaned) });
                }
            }
            paragraph.clear();
            paragraphFrame = Rect::null();
        }
    }
    block.text = cleanLines(whole);
    if (block.text.isEmpty()) {
        return std::nullopt;
    }
    return block;
}

} // namespace plim::TextRangeTarget
