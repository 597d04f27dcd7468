/*
 * Places the text once, in the constructor, and answers each query from the stored result. m_cells
 * holds one rectangle per unit, while m_lineStarts and m_lineTops run in step with one entry per
 * line. The line queries read m_lineStarts, the geometric ones go through cell(), and a range or
 * index that fails its check gives nullopt.
 */
#include "platform/sim/SimTextLayout.h"

#include <algorithm>
#include <cmath>

namespace plim::sim {

namespace {

const QString& narrowCharacters()
{
    static const QString characters = QStringLiteral("iljtf.,;:'!|()");
    return characters;
}

const QString& wideCharacters()
{
    static const QString characters = QStringLiteral("mwMW@");
    return characters;
}

} // namespace

SimTextLayout::SimTextLayout(QString text, Point origin, SimTextStyle style)
    : m_text(std::move(text))
    , m_origin(origin)
    , m_style(style)
{
    double top = m_origin.y;
    double x = m_origin.x;
    // The first line exists even for empty text, so lineForIndex(0) gives 0 and rangeForLine(0) an
    // empty range.
    m_lineStarts.push_back(0);
    m_lineTops.push_back(top);
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const double width = widthOf(m_text[i]);
        m_cells.emplace_back(x, top, width, m_style.glyph.height);
        x += width;
        if (i + 1 == m_text.size()) {
            break;
        }
        const bool hardBreak = m_text[i] == u'\n';
        // With wrapColumns 3, "abcdef" starts lines at 0 and 3. A line feed that follows a full
        // line stays on it, so "abc\nd" starts lines at 0 and 4 and its first line holds four
        // units.
        const bool softBreak = m_style.wrapColumns > 0 && i + 1 - m_lineStarts.back() >= m_style.wrapColumns
            && m_text[i + 1] != u'\n';
        if (hardBreak || softBreak) {
            top += m_style.glyph.height + (hardBreak ? m_style.paragraphGap : 0);
            x = m_origin.x;
            m_lineStarts.push_back(i + 1);
            m_lineTops.push_back(top);
        }
    }
}

double SimTextLayout::widthOf(QChar unit) const
{
    if (m_style.proportional && narrowCharacters().contains(unit)) {
        return m_style.glyph.width / 2;
    }
    if (m_style.proportional && wideCharacters().contains(unit)) {
        return m_style.glyph.width * 3 / 2;
    }
    return m_style.glyph.width;
}

bool SimTextLayout::isValid(AXRange range) const
{
    return range.location >= 0 && range.length >= 0 && range.location + range.length <= length();
}

std::optional<QString> SimTextLayout::stringForRange(AXRange range) const
{
    if (!isValid(range)) {
        return std::nullopt;
    }
    return m_text.mid(range.location, range.length);
}

// The index must not be negative; the callers check that first. At or past the end it gives the
// right edge of the last cell, where an empty range at the end of the text is placed.
Rect SimTextLayout::cell(std::int64_t index) const
{
    if (m_cells.empty()) {
        return Rect(m_origin.x, m_origin.y, 0, m_style.glyph.height);
    }
    if (index >= std::int64_t(m_cells.size())) {
        const Rect& last = m_cells.back();
        return Rect(last.maxX(), last.minY(), 0, last.height());
    }
    return m_cells[std::size_t(index)];
}

std::optional<Rect> SimTextLayout::boundsForRange(AXRange range) const
{
    if (!isValid(range)) {
        return std::nullopt;
    }
    if (range.length == 0) {
        const Rect at = cell(range.location);
        return Rect(at.minX(), at.minY(), 0, at.height());
    }
    // A range over a line break gives one box around both parts: with 8 by 16 cells and "abcdef"
    // wrapped at 3, range {2, 2} gives a box 24 wide and 32 high.
    Rect bounds = Rect::null();
    for (std::int64_t i = range.location; i < range.location + range.length; ++i) {
        bounds = bounds.unionWith(cell(i));
    }
    return bounds;
}

std::optional<AXRange> SimTextLayout::rangeForPosition(Point point) const
{
    if (m_style.glyph.width <= 0 || m_style.glyph.height <= 0) {
        return std::nullopt;
    }
    for (std::size_t line = 0; line < m_lineStarts.size(); ++line) {
        const double top = m_lineTops[line];
        // The half-open span gives a shared edge to the lower line; a point in a paragraph gap
        // matches no line.
        if (!(point.y >= top && point.y < top + m_style.glyph.height)) {
            continue;
        }
        const std::optional<AXRange> range = rangeForLine(std::int64_t(line));
        for (std::int64_t i = range->location; i < range->location + range->length; ++i) {
            const Rect at = cell(i);
            if (point.x >= at.minX() && point.x < at.maxX()) {
                return AXRange { i, 1 };
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::int64_t> SimTextLayout::lineForIndex(std::int64_t index) const
{
    if (index < 0 || index > length()) {
        return std::nullopt;
    }
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), index);
    return std::int64_t(after - m_lineStarts.begin()) - 1;
}

std::optional<AXRange> SimTextLayout::rangeForLine(std::int64_t line) const
{
    if (line < 0 || line >= std::int64_t(m_lineStarts.size())) {
        return std::nullopt;
    }
    const std::int64_t start = m_lineStarts[std::size_t(line)];
    const std::int64_t end
        = std::size_t(line + 1) < m_lineStarts.size() ? m_lineStarts[std::size_t(line + 1)] : length();
    return AXRange { start, end - start };
}

} // namespace plim::sim
