/*
 * Walks the lines of the visible range from top to bottom and gathers text and box of those that
 * meet the clip. Each step asks lineRange() for the line at a cursor, then moves the cursor to
 * that line's end. Stopping early or failing to read a line's text drops everything gathered,
 * while a missing line range only ends the walk.
 */
#include "capture/elements/ResilientText.h"

#include "capture/elements/TextRangeTarget.h"
#include "model/TextHelpers.h"

#include <algorithm>

namespace plim {

std::optional<std::vector<TextRangeTarget::Line>> ResilientText::visibleLines(
    const std::optional<Rect>& clip, int largestCount, const std::function<bool()>& shouldStop)
{
    const std::optional<std::int64_t> count = characterCount();
    if (!count || *count < 1 || !isMultiline(*count)) {
        return std::nullopt;
    }
    AXRange read { 0, *count };
    if (const std::optional<AXRange> visible = visibleRange(); visible && visible->location >= 0
        && visible->length >= 1 && visible->location + visible->length <= *count) {
        read = *visible;
    }
    const std::int64_t readEnd = read.location + read.length;
    std::optional<QString> readText = stringForRange(read);
    // Lines are cut out of this text by offset, so a text of another length would shift them;
    // without it each line's text is asked for separately.
    if (readText && readText->size() != read.length) {
        readText.reset();
    }
    if (largestCount <= 0 || read.length <= 0 || shouldStop()) {
        return std::nullopt;
    }

    std::vector<TextRangeTarget::Line> lines;
    std::int64_t cursor = read.location;
    for (;;) {
        const std::optional<AXRange> range = lineRange(cursor);
        // The last condition demands that the line ends past the cursor; without it the loop could
        // stay on one line for ever.
        if (!range || range->length <= 0 || range->location < 0 || range->location + range->length > *count
            || range->location + range->length <= cursor) {
            break;
        }
        const std::int64_t lineEnd = range->location + range->length;
        std::optional<QString> text;
        // With a read range at 10 of length 20, the line at 12 of length 8 is mid(2, 8). A first
        // line that begins before the visible range is not wholly in this text and is asked for
        // itself.
        if (readText && range->location >= read.location && lineEnd <= readEnd) {
            text = readText->mid(qsizetype(range->location - read.location), qsizetype(range->length));
        } else {
            text = m_calls.stringForRange(*range);
        }
        if (!text) {
            return std::nullopt;
        }
        const bool blank = !trimmedOrNil(*text).has_value();
        std::optional<Rect> rect
            = boundsForRange(AXRange { range->location, TextRangeTarget::lengthWithoutBreaks(*text) });
        bool keep = true;
        if (!TextRangeTarget::isUsableRect(rect)) {
            if (!blank) {
                return std::nullopt;
            }
            keep = false;
        } else if (clip) {
            if (blank) {
                rect = Rect(clip->minX(), rect->minY(), clip->width(), rect->height());
            }
            // Lines are taken to run downwards, so the first one starting at or below the clip's
            // bottom ends the walk; one above the clip is merely skipped.
            if (clip->maxY() <= rect->minY()) {
                break;
            }
            keep = rect->intersects(*clip);
        }
        if (keep) {
            lines.push_back(TextRangeTarget::Line { *range, *text, *rect });
        }
        // The limit counts lines kept, not lines walked, so those skipped above the clip do not
        // use it up.
        if (lines.size() < std::size_t(largestCount) && lineEnd < readEnd) {
            if (shouldStop()) {
                return std::nullopt;
            }
            cursor = lineEnd;
            continue;
        }
        break;
    }
    const bool showsText = std::any_of(lines.begin(), lines.end(),
        [](const TextRangeTarget::Line& line) { return trimmedOrNil(line.text).has_value(); });
    if (!showsText) {
        return std::nullopt;
    }
    return lines;
}

} // namespace plim
