/*
 * Finds where the lines of a text element run, from the element's own line calls when these agree
 * with each other and otherwise from line feeds in a remembered stretch of its text. lineRange()
 * needs the character count first, then lets reportsLines() choose the way, and that choice holds
 * for the life of the object. isMultiline() stands apart: it compares character boxes and uses no
 * remembered answer.
 */
#include "capture/elements/ResilientText.h"

#include "capture/elements/TextRangeTarget.h"

#include <algorithm>

namespace plim {

namespace {

constexpr double multilineFactor = 3;
constexpr double multilineSlack = 0.9;

bool holds(const AXRange& range, std::int64_t index)
{
    return range.location <= index && index < range.location + range.length;
}

} // namespace

ResilientText::ResilientText(const TextCalls& calls)
    : m_calls(calls)
{
}

std::optional<std::int64_t> ResilientText::characterCount()
{
    // The outer optional tells whether the question was asked, the inner one holds the answer, so
    // an absent answer is remembered too.
    if (!m_characterCount) {
        m_characterCount = m_calls.numberOfCharacters();
    }
    return *m_characterCount;
}

std::optional<AXRange> ResilientText::visibleRange()
{
    if (!m_visibleRange) {
        m_visibleRange = m_calls.visibleCharacterRange();
    }
    return *m_visibleRange;
}

bool ResilientText::probeLine(std::int64_t index) const
{
    const std::optional<std::int64_t> line = m_calls.lineForIndex(index);
    if (!line) {
        return false;
    }
    // The two calls must agree: a line whose range does not contain the index it was asked for
    // counts as not reported.
    const std::optional<AXRange> range = m_calls.rangeForLine(*line);
    return range && range->location >= 0 && range->length > 0 && holds(*range, index);
}

bool ResilientText::reportsLines()
{
    if (m_reportsLines) {
        return *m_reportsLines;
    }
    const std::optional<std::int64_t> count = characterCount();
    if (!count || *count <= 0) {
        m_reportsLines = false;
        return false;
    }
    AXRange probed { 0, *count };
    if (const std::optional<AXRange> visible = visibleRange();
        visible && visible->length > 0 && visible->location + visible->length <= *count) {
        probed = *visible;
    }
    // A range's end is exclusive, hence the last - 1: a range at 100 of length 50 is probed at
    // 100, 125 and 149.
    const std::int64_t indexes[]
        = { probed.location, probed.location + probed.length / 2, probed.location + probed.length - 1 };
    m_reportsLines = std::all_of(
        std::begin(indexes), std::end(indexes), [&](std::int64_t index) { return probeLine(index); });
    return *m_reportsLines;
}

const ResilientText::Window* ResilientText::textAround(std::int64_t index, std::int64_t count)
{
    if (m_text && holds(m_text->first, index)) {
        return &*m_text;
    }
    // Index 5000 in a text of 20000 reads 1000 up to 9000; index 10 in a text of 50 reads all of
    // it.
    const std::int64_t start = std::max<std::int64_t>(index - textWindowReach, 0);
    const std::int64_t end = std::min(index + textWindowReach, count);
    const AXRange range { start, end - start };
    std::optional<QString> text = m_calls.stringForRange(range);
    // A text that changed while it was read answers another length; such a window would put the
    // line feeds in the wrong places.
    if (!text || text->size() != range.length) {
        return nullptr;
    }
    // The pointer returned leads into m_text, so it holds only until a later call replaces the
    // window.
    m_text = Window { range, std::move(*text) };
    return &*m_text;
}

std::optional<AXRange> ResilientText::lineRange(std::int64_t index)
{
    const std::optional<std::int64_t> count = characterCount();
    if (!count || index < 0 || index >= *count) {
        return std::nullopt;
    }
    if (reportsLines()) {
        const std::optional<std::int64_t> line = m_calls.lineForIndex(index);
        const std::optional<AXRange> range = line ? m_calls.rangeForLine(*line) : std::nullopt;
        if (!range || range->length <= 0 || !holds(*range, index)) {
            return std::nullopt;
        }
        return range;
    }
    const Window* window = textAround(index, *count);
    if (window == nullptr) {
        return std::nullopt;
    }
    const std::int64_t windowStart = window->first.location;
    const QString& text = window->second;
    const qsizetype position = qsizetype(index - windowStart);

    // The search starts one before the index, so a line feed at the index itself ends its own
    // line. Position 0 is kept out because Qt takes a start of -1 as the last character. In
    // "ab\ncd", index 2 gives start 0 and end 3, index 4 gives start 3 and end 5.
    std::int64_t start = 0;
    const qsizetype before = position > 0 ? text.lastIndexOf(u'\n', position - 1) : -1;
    if (before >= 0) {
        start = windowStart + before + 1;
    } else if (windowStart != 0) {
        // Without a line feed before the index, the line's start is known only if the window
        // begins at the start of the text; otherwise it lies further back, unread.
        return std::nullopt;
    }
    std::int64_t end = 0;
    const qsizetype after = text.indexOf(u'\n', position);
    if (after >= 0) {
        end = windowStart + after + 1;
    } else if (windowStart + window->first.length == *count) {
        end = *count;
    } else {
        return std::nullopt;
    }
    if (start >= end) {
        return std::nullopt;
    }
    return AXRange { start, end - start };
}

bool ResilientText::isMultiline(std::int64_t count)
{
    const std::optional<Rect> first = m_calls.boundsForRange(AXRange { 0, 1 });
    if (!TextRangeTarget::isUsableRect(first)) {
        return false;
    }
    // A text that ends in a line break an application gives no box (a document viewer's page, a
    // KDE editor component) is measured at its last character that has one.
    std::optional<Rect> last;
    // With 100 characters this tries 99 down to 83. Index 0 is never tried, so a text of one
    // character is not multi-line.
    for (std::int64_t index = count - 1; index > 0 && index >= count - 1 - boxlessEndPassed; --index) {
        last = m_calls.boundsForRange(AXRange { index, 1 });
        if (TextRangeTarget::isUsableRect(last)) {
            break;
        }
    }
    if (!TextRangeTarget::isUsableRect(last)) {
        return false;
    }
    return last->origin.y - first->origin.y >= first->size.height * multilineFactor * multilineSlack;
}

} // namespace plim
