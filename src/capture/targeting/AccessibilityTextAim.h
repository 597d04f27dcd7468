#pragma once

#include "capture/elements/TextRangeTargetAim.h"
#include "capture/elements/TextRangeTargetLine.h"
#include "model/Point.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <QSet>

#include <cstdint>
#include <optional>
#include <vector>

namespace plim {
class Accessibility;
class Clock;
class ResilientText;
} // namespace plim

// The paragraph or line of a tall text element under the pointer, for the aim outline and the
// observation at a point; where the element does not answer the text attributes, the child block
// under the pointer. Everything is in the accessibility space. Synchronous on the caller's
// thread, with no time-out of its own (the element's applies; only the child-block capture has a
// deadline); nothing throws: a failed call ends its step with no aim, false or the single line.
namespace plim::AccessibilityTarget {

// A paragraph grows to at most this many lines; one that would grow beyond gives the single line.
inline constexpr int largestParagraph = 20;
// Hard line breaks from which a paragraph is tested for a fixed-width font.
inline constexpr int hardBreaksForMonospaceTest = 6;

// The only entry point: no aim for an element that is not a text element, for a password field,
// or without a clipped frame; else the text-range aim, else the child block. With `unanswered`
// given, a text read that comes back late is asked once more (AXCalls), and when the element left
// one unanswered even then what lies under the point is not known: the aim is then the paragraph
// at the caret (the selection's start) when it lies under the point's row, else none, and
// `unanswered` is set.
std::optional<TextRangeTarget::Aim> textAim(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, Point point, bool* unanswered = nullptr);

// The aim by character ranges in an element whose clipped frame is `frame`.
std::optional<TextRangeTarget::Aim> readTextRange(ResilientText& text, Point point, const Rect& frame);

// The paragraph (or the single line) around the line, as the text-range aim takes it, within the
// visible window of a text of `characterCount` characters; none when its rectangle misses `frame`.
std::optional<TextRangeTarget::Aim> aimAround(ResilientText& text, const TextRangeTarget::Line& line,
    const AXRange& window, std::int64_t characterCount, const Rect& frame);

// The fallback: the parsed text of the first child whose frame holds the point.
std::optional<TextRangeTarget::Aim> childBlockAim(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, Point point, const Rect& frame);

// The character under the point: "AXRangeForPosition" when its character's row holds the point
// (within half a row), else the bisection.
std::optional<std::int64_t> characterIndex(Point point, ResilientText& text);
// Bisection over the visible range (or the whole text), assuming characters run row by row, top
// to bottom and left to right. A character without a box of its own is passed over for the
// nearest one that has one, at most `boxlessCharactersPassed` away on either side; a longer run
// of them (rows scrolled out of view) is searched around, below it first, at most
// `boxlessGapsPassed` times.
inline constexpr std::int64_t boxlessCharactersPassed = 16;
inline constexpr int boxlessGapsPassed = 24;
std::optional<std::int64_t> searchCharacterIndex(
    std::int64_t characterCount, Point point, ResilientText& text);

// The line holding the index, its rectangle being the bounds of its text without trailing breaks.
std::optional<TextRangeTarget::Line> lineAt(
    ResilientText& text, std::int64_t index, std::int64_t characterCount);

// The line read for `range`: a range of at least one unit that ends within the text, whose text
// without trailing breaks has usable bounds.
std::optional<TextRangeTarget::Line> lineOfRange(
    ResilientText& text, const AXRange& range, std::int64_t characterCount);

// The paragraph around the line: neighbours no farther than half a character height, no blank
// line, inside the visible window; the line alone when it would exceed 20 lines. Never empty.
std::vector<TextRangeTarget::Line> paragraphLines(ResilientText& text, const TextRangeTarget::Line& line,
    std::int64_t visibleStart, std::int64_t visibleLength, std::int64_t characterCount);

// Whether the text around the line is set in a fixed-width font: one narrow and one wide
// character (and up to three others) measured within 0.5 pt of each other, looking at most
// 4 lines above and below.
bool isMonospaced(ResilientText& text, const TextRangeTarget::Line& line, std::int64_t characterCount);

// Measures the line's characters not seen before into the shared state of one monospace test;
// false when a measurement fails.
bool sampleGlyphWidths(const TextRangeTarget::Line& line, QSet<char16_t>& seen, std::optional<double>& narrow,
    std::optional<double>& wide, std::vector<double>& others, ResilientText& text);

} // namespace plim::AccessibilityTarget
