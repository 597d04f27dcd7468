#include "platform/sim/SimTextLayout.h"

#include <algorithm>
#include <cmath>

namespace plim::sim {

SimTextLayout::SimTextLayout(QString text, Point origin, Size glyph)
    : m_text(std::move(text))
    , m_origin(origin)
    , m_glyph(glyph)
{
    m_lineStarts.push_back(0);
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == u'\n' && i + 1 < m_text.size()) {
            m_lineStarts.push_back(i + 1);
        }
    }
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

Rect SimTextLayout::cell(std::int64_t index) const
{
    const std::int64_t line = *lineForIndex(std::min(index, std::max<std::int64_t>(length() - 1, 0)));
    const std::int64_t column = index - m_lineStarts[std::size_t(line)];
    return Rect(m_origin.x + double(column) * m_glyph.width, m_origin.y + double(line) * m_glyph.height,
        m_glyph.width, m_glyph.height);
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
    Rect bounds = Rect::null();
    for (std::int64_t i = range.location; i < range.location + range.length; ++i) {
        bounds = bounds.unionWith(cell(i));
    }
    return bounds;
}

std::optional<AXRange> SimTextLayout::rangeForPosition(Point point) const
{
    if (m_glyph.width <= 0 || m_glyph.height <= 0) {
        return std::nullopt;
    }
    const double row = std::floor((point.y - m_origin.y) / m_glyph.height);
    const double column = std::floor((point.x - m_origin.x) / m_glyph.width);
    if (!(row >= 0 && row < double(m_lineStarts.size())) || !(column >= 0)) {
        return std::nullopt;
    }
    const std::optional<AXRange> line = rangeForLine(std::int64_t(row));
    if (!line || column >= double(line->length)) {
        return std::nullopt;
    }
    return AXRange { line->location + std::int64_t(column), 1 };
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
