#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "model/Size.h"
#include "platform/AXRange.h"
#include "platform/sim/SimTextStyle.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace plim::sim {

// The text layout behind a simulated text element's parameterised attributes: one cell per UTF-16
// unit (the glyph's width, or for a proportional style half of it for "iljtf.,;:'!|()" and one
// and a half for "mwMW@"), lines broken after each line feed (which belongs to its line) and,
// with wrapping, after every `wrapColumns` units; the first line's top-left corner at the
// element's position, each line one glyph height below the last plus the paragraph gap after a
// line feed. Ranges are in UTF-16 units; a range that runs past the text answers nothing.
class SimTextLayout {
public:
    SimTextLayout(QString text, Point origin, SimTextStyle style);

    std::int64_t length() const { return m_text.size(); }

    // "AXStringForRange".
    std::optional<QString> stringForRange(AXRange range) const;
    // "AXBoundsForRange": the union of the cells of the range; an empty range gives a zero-width
    // rectangle at its position.
    std::optional<Rect> boundsForRange(AXRange range) const;
    // "AXRangeForPosition": the one-character range under the point; nothing off the text.
    std::optional<AXRange> rangeForPosition(Point point) const;
    // "AXLineForIndex".
    std::optional<std::int64_t> lineForIndex(std::int64_t index) const;
    // "AXRangeForLine": the line with its line feed.
    std::optional<AXRange> rangeForLine(std::int64_t line) const;

private:
    bool isValid(AXRange range) const;
    Rect cell(std::int64_t index) const;
    double widthOf(QChar unit) const;

    QString m_text;
    Point m_origin;
    SimTextStyle m_style;
    std::vector<std::int64_t> m_lineStarts;
    std::vector<double> m_lineTops;
    std::vector<Rect> m_cells;
};

} // namespace plim::sim
