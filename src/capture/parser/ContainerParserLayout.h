#pragma once

#include "capture/elements/AXTreeNode.h"
#include "capture/parser/ContainerParserParagraph.h"
#include "capture/parser/ContainerParserTextBox.h"

#include <optional>
#include <vector>

namespace plim::ContainerParser {

// One visual line: boxes in reading order.
using Line = std::vector<TextBox>;

// The one visibility test of a frame against a renderer's clip. An absent frame passes only
// without a clip; a frame under 3 x 3 points fails; with a clip a frame passes when it is at
// least 2 x 2 and at least half its height (and 1 point of its width) lies inside the clip.
bool passesClip(const std::optional<Rect>& frame, const std::optional<Rect>& clip);

// A short static text horizontally centred, with 3 to 16 points on each side and a little room
// above and below, in a group that holds nothing else: a tag, count or status pill.
bool isBadge(const AXTreeNode& node, const AXTreeNode& parent, const QString& text);

// Arranges boxes into lines the way a reader sees them. Texts are whitespace-collapsed and empty
// ones dropped. When any box lacks a frame of at least 2 x 2, boxes are grouped by their `line`
// numbers in the given order. Otherwise boxes drawn over by a later box are dropped, and the rest
// are grouped top to bottom into lines of boxes that share at least half the smaller height,
// each line ordered left to right (in tree order when it holds a box taller than 1.6 times the
// median height).
std::vector<Line> lines(const std::vector<TextBox>& boxes);

// The lines as text: boxes joined by " " (badges in square brackets), lines by "\n", trimmed;
// none when nothing is left.
std::optional<QString> lineText(const std::vector<TextBox>& boxes);

// The lines gathered into paragraphs: a line joins the paragraph above when the gap between them
// is smaller than the smaller of the two line heights. Lines without any frame are left out; a
// paragraph whose text is empty is still listed.
std::vector<Paragraph> paragraphs(const std::vector<TextBox>& boxes);

// One visual line of the paragraphs above: its frame, its text, and whether it joins the
// paragraph of the line before it (by the same rule). A read of a page that scrolls is merged
// line by line: a paragraph cut by the edge of a read would give another text in every read.
struct ParagraphLine {
    Rect frame;
    QString text;
    bool continues = false;

    bool operator==(const ParagraphLine&) const = default;
};
std::vector<ParagraphLine> paragraphLines(const std::vector<TextBox>& boxes);

// The box as written in a line: its text, in square brackets when it is a badge.
QString boxText(const TextBox& box, bool badge);

} // namespace plim::ContainerParser
