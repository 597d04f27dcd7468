#pragma once

#include "capture/elements/AXCapture.h"
#include "capture/parser/ContainerParserParagraph.h"
#include "capture/parser/ContainerParserSegment.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The content parser: plain text with light structure made from a captured accessibility tree.
// Running text comes out one visual line per line, tables row by row with cells joined by " | ",
// lists in sections under their headings, cards as title, meta line and link, badges in square
// brackets, and a blank line between blocks. Pure functions of the capture: they never talk to
// the accessibility interface, keep no state between calls and run on the caller's thread.
// Rectangles are compared as the capture gives them (accessibility space).
namespace plim::ContainerParser {

// The most characters parse() returns; also the character budget of one list.
inline constexpr qsizetype characterLimit = 20'000;

// "AXStaticText", "AXTextField", "AXTextArea", "AXComboBox": the roles whose value is text. Not
// consulted by the parser; the reads of other applications build on it.
const QSet<QString>& textRoles();
// "AXTable", "AXOutline", "AXGrid": rendered row by row.
const QSet<QString>& tableRoles();
// Whether `role` is one of tableRoles(), told without hashing it: asked of every node of a tree.
bool isTableRole(const QString& role);

// Whether a rectangle is cut to the capture's clip.
enum class FrameCut { keep, toClip };

// The text of a whole capture, at most 20,000 characters: a longer text is cut back to the last
// line break within its first 20,000 characters (or to those characters when there is none).
// None when the tree shows no text.
std::optional<QString> parse(const AXCapture& capture);

// The text of the innermost list item or card under the midpoint of `rect`, found by descending
// from the root through list items (or, where there is no list, through two or more card
// children) whose frames hold the point; the root itself when there is none.
std::optional<QString> parseBlock(const AXCapture& capture, const Rect& rect);

// The rectangles of the text blocks of a capture (paragraphs of running text, rows, items and
// lines of blocks), visible ones only, optionally cut to the clip.
std::vector<Rect> blockFrames(const AXCapture& capture, FrameCut cut);

// The rectangles of segments: the paragraphs of a flow, the frames of a block.
std::vector<Rect> segmentFrames(const std::vector<Segment>& segments);

// A rectangle as blockFrames keeps it: at least 1 x 1 point, and with a clip overlapping it by at
// least 1 x 1 point (then cut to it when asked). None when it is dropped.
std::optional<Rect> visibleFrame(const Rect& frame, const std::optional<Rect>& clip, FrameCut cut);

// Whether an entry with a frame and a text is worth showing for the capture: a non-empty text on
// a frame that is visible as visibleFrame tests it.
bool isVisibleEntry(const Paragraph& entry, const AXCapture& capture);

// Whether the node or any of its descendants is a heading.
bool containsHeading(const AXTreeNode& node);

} // namespace plim::ContainerParser
