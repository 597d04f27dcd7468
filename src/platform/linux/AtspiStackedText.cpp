/*
 * Corrects the heights of characters, and finds the character at a point, in a text whose toolkit
 * reports every paragraph at the height of the first line. facts() comes first: it decides whether
 * the text is of that kind, measures its line steps and keeps the answer in the line cache. With
 * those facts, bounds() and offsetAt() each read the current position through layout(), feed in as
 * many lines as they need through addLines(), and take the heights from AtspiStackedLines.
 * Reported x positions are used unchanged.
 */
#include "platform/linux/AtspiStackedText.h"

#include "platform/linux/AtspiWire.h"

#include <atspi/atspi-constants.h>

#include <algorithm>

namespace plim {

namespace {

// How many lines from the text's start are looked at for a second paragraph and a wrapped line.
constexpr int linesLooked = 32;

} // namespace

// The text and length of the offsets go into the line lookups together with the object, so all
// three arguments have to describe the same text.
AtspiStackedText::AtspiStackedText(AtspiObject& object, const AtspiTextOffsets& offsets, AtspiTextLines& lines)
    : m_object(object)
    , m_offsets(offsets)
    , m_lines(lines)
{
}

AXResult<Rect> AtspiStackedText::characterExtents(AtspiObject& object, std::int64_t offset)
{
    return object.characterExtents(offset);
}

// Offsets count characters while a QString is indexed in UTF-16 units, hence the conversion. In
// "ab\ncd" offset 3 follows the break and starts a paragraph, offset 4 does not.
bool AtspiStackedText::startsParagraph(std::int64_t start) const
{
    if (start <= 0) {
        return true;
    }
    const std::optional<std::int64_t> unit = m_offsets.toUtf16(start);
    return unit && *unit > 0 && *unit <= m_offsets.text().size() && m_offsets.text().at(*unit - 1) == u'\n';
}

// "Not stacked" is handed to the cache just like measured facts, so an ordinary text need not be
// measured at each read.
std::optional<AtspiStackedLines::Facts> AtspiStackedText::facts()
{
    const QString& text = m_offsets.text();
    const std::int64_t length = m_offsets.length();
    if (const auto known = m_lines.stackedFacts(m_object, text, length)) {
        return *known;
    }
    bool settled = true;
    const std::optional<AtspiStackedLines::Facts> found = measure(settled);
    // A call that failed tells nothing of the toolkit: the next read looks again.
    if (settled) {
        m_lines.setStackedFacts(m_object, text, length, found);
    }
    return found;
}

// Expects `settled` to come in true and clears it when a failed call leaves the question open.
std::optional<AtspiStackedLines::Facts> AtspiStackedText::measure(bool& settled)
{
    const QString& text = m_offsets.text();
    const std::int64_t length = m_offsets.length();
    // The first line of a second paragraph, and the first line wrapped from the one above it:
    // looked for in that order, the second only for a text that turns out stacked.
    const auto findLine = [&](bool paragraphStart) -> std::optional<int> {
        for (int number = 1; number < linesLooked; ++number) {
            const AXResult<AtspiTextLines::Line> line = m_lines.line(m_object, text, length, number);
            if (!line.ok()) {
                // An illegal argument means the text has no such line, which is a definite answer;
                // other errors are not.
                settled = settled && line.error() == AXError::illegalArgument;
                return std::nullopt;
            }
            // The empty line after a final break has no character whose extents could be asked
            // for.
            if (line.value().start >= length) {
                return std::nullopt;
            }
            if (startsParagraph(line.value().start) == paragraphStart) {
                return number;
            }
        }
        return std::nullopt;
    };
    const std::optional<int> paragraph = findLine(true);
    if (!paragraph) {
        return std::nullopt;
    }
    const AXResult<AtspiTextLines::Line> paragraphLine = m_lines.line(m_object, text, length, *paragraph);
    const AXResult<Rect> first = characterExtents(m_object, 0);
    const AXResult<Rect> later = paragraphLine.ok() ? characterExtents(m_object, paragraphLine.value().start)
                                                    : AXResult<Rect>(paragraphLine.error());
    if (!first.ok() || !later.ok()) {
        // A plain failure counts as the toolkit's answer that it has no extents here; any other
        // error leaves the question open.
        settled = (first.ok() || first.error() == AXError::failure) && (later.ok() || later.error() == AXError::failure);
        return std::nullopt;
    }
    const Rect& cell = first.value();
    // Most toolkits place a later paragraph lower: told without asking them anything more.
    if (!AtspiStackedLines::looksStacked(-1, cell, later.value())) {
        return std::nullopt;
    }
    const AtspiBus::Reply hit = m_object.call(AtspiObject::textInterface, QStringLiteral("GetOffsetAtPoint"),
        m_object.pointArguments(Point { cell.midX(), cell.midY() }));
    if (!hit.ok()) {
        settled = false;
        return std::nullopt;
    }
    if (!AtspiStackedLines::looksStacked(hit.first().toInt(), cell, later.value())) {
        return std::nullopt;
    }
    // Both steps start as the character height; the wrap step is replaced if a wrapped line can be
    // measured. If that search fails, these facts are still returned, but not cached.
    AtspiStackedLines::Facts facts { cell.height(), cell.height() };
    if (const std::optional<int> wrapped = findLine(false)) {
        // The toolkit places a paragraph's wrapped lines right against each other.
        const AXResult<AtspiTextLines::Line> line = m_lines.line(m_object, text, length, *wrapped);
        // The wrapped line does not start a paragraph, so the line before it exists and belongs to
        // the same one.
        const AXResult<AtspiTextLines::Line> before = m_lines.line(m_object, text, length, *wrapped - 1);
        if (line.ok() && before.ok()) {
            const AXResult<Rect> lower = characterExtents(m_object, line.value().start);
            const AXResult<Rect> upper = characterExtents(m_object, before.value().start);
            if (lower.ok() && upper.ok() && lower.value().minY() > upper.value().minY()) {
                facts.wrapStep = lower.value().minY() - upper.value().minY();
            }
        }
    }
    return facts;
}

// With the frame's top at 100 and the first character at 97, the result counts three lines
// scrolled away. It holds no lines yet.
AXResult<AtspiStackedLines> AtspiStackedText::layout(const AtspiStackedLines::Facts& facts)
{
    const AXResult<Rect> first = characterExtents(m_object, 0);
    if (!first.ok()) {
        return first.error();
    }
    const AXResult<Rect> frame = m_object.extents();
    if (!frame.ok()) {
        return frame.error();
    }
    return AtspiStackedLines(facts, AtspiStackedLines::Position { first.value().minY(), frame.value().minY() });
}

// Adds lines up to number `through`, or, when `below` is given, until one starts lower than that
// height; `through` is then ignored.
AXError AtspiStackedText::addLines(AtspiStackedLines& stacked, int through, std::optional<double> below)
{
    const QString& text = m_offsets.text();
    const std::int64_t length = m_offsets.length();
    for (int number = stacked.lineCount();; ++number) {
        if (!below && number > std::max(through, stacked.linesAbove())) {
            return AXError::success;
        }
        // Being past the scrolled lines guarantees that the last added line has a top to compare.
        if (below && number > stacked.linesAbove() && stacked.top(number - 1) > *below) {
            return AXError::success;
        }
        const AXResult<AtspiTextLines::Line> line = m_lines.line(m_object, text, length, number);
        if (!line.ok()) {
            // Running out of lines is no error; callers find out when they ask for a top or a
            // line.
            return line.error() == AXError::illegalArgument ? AXError::success : line.error();
        }
        stacked.addLine(startsParagraph(line.value().start));
    }
}

// `end` is exclusive, and an empty range is treated as the line holding `start`. Left edge and
// width come from `reported`.
AXResult<Rect> AtspiStackedText::bounds(
    const AtspiStackedLines::Facts& facts, std::int64_t start, std::int64_t end, const Rect& reported)
{
    const QString& text = m_offsets.text();
    const std::int64_t length = m_offsets.length();
    const auto first = m_lines.lineHolding(m_object, text, length, start);
    const auto last = m_lines.lineHolding(m_object, text, length, std::max(start, end - 1));
    if (!first.ok() || !last.ok()) {
        return first.ok() ? last.error() : first.error();
    }
    AXResult<AtspiStackedLines> laid = layout(facts);
    if (!laid.ok()) {
        return laid.error();
    }
    AtspiStackedLines stacked = std::move(laid).value();
    const AXError added = addLines(stacked, last.value().first, std::nullopt);
    if (added != AXError::success) {
        return added;
    }
    const std::optional<double> top = stacked.top(first.value().first);
    const std::optional<double> bottomLine = stacked.top(last.value().first);
    if (!top || !bottomLine) {
        return AXError::failure;
    }
    // For tops of 100 and 132 and a line step of 16, the height is 48, the last line included.
    return Rect(reported.minX(), *top, reported.width(), *bottomLine - *top + facts.lineStep);
}

AXResult<std::int64_t> AtspiStackedText::offsetAt(const AtspiStackedLines::Facts& facts, Point point)
{
    const QString& text = m_offsets.text();
    const std::int64_t length = m_offsets.length();
    AXResult<AtspiStackedLines> laid = layout(facts);
    if (!laid.ok()) {
        return laid.error();
    }
    AtspiStackedLines stacked = std::move(laid).value();
    const AXError added = addLines(stacked, 0, point.y);
    if (added != AXError::success) {
        return added;
    }
    const std::optional<int> number = stacked.lineAt(point.y);
    if (!number) {
        return AXError::illegalArgument;
    }
    const AXResult<AtspiTextLines::Line> line = m_lines.line(m_object, text, length, *number);
    if (!line.ok()) {
        return line.error();
    }
    // The line's characters but its break run left to right: the one whose cell holds the point's
    // x, else the nearest end of the line.
    std::int64_t low = line.value().start;
    std::int64_t high = std::min(line.value().end, length) - 1;
    // In a line from 3 to 6 that ends in a break, `high` drops from 5 to 4. A line that is only a
    // break keeps it, so its offset can still be returned.
    if (high > low && startsParagraph(high + 1)) {
        --high;
    }
    if (high < low) {
        return AXError::illegalArgument;
    }
    const std::int64_t lineStart = low;
    const std::int64_t lineLast = high;
    // Halving keeps the calls few: at most seven for 80 characters.
    while (low <= high) {
        const std::int64_t middle = (low + high) / 2;
        const AXResult<Rect> cell = characterExtents(m_object, middle);
        if (!cell.ok()) {
            return cell.error();
        }
        if (point.x < cell.value().minX()) {
            high = middle - 1;
        } else if (point.x >= cell.value().maxX()) {
            low = middle + 1;
        } else {
            return middle;
        }
    }
    // Right of the line `low` has run one past the last character, so it is clamped back; left of
    // it `low` is still the start.
    return std::clamp(low, lineStart, lineLast);
}

} // namespace plim
