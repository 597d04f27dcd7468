#pragma once

#include "model/Rect.h"
#include "platform/AXResult.h"
#include "platform/linux/AtspiObject.h"

#include <cstdint>

namespace plim {

// The boxes of a toolkit that gives its characters a width but no height (a KDE editor component
// answers a height of 0 for every character, at its row's top, and a negative size for a line
// break), made into boxes the reads can use:
// - a row's height is the distance from its top to the next row's top, measured at the first
//   character of the line that follows (on the last line, from the line above);
// - a single character with a negative width or height has no box: a 0 by 0 one at its corner,
//   never the standardized rectangle that would reach across the row above.
// A range reported without height shows such a toolkit, which its application is then known for
// (AtspiPlacing); ranges with a height from other applications pass unchanged, unasked.
//
// Worker thread only, like every call on the bus. Offsets are the application's.
class AtspiFlatRows {
public:
    AtspiFlatRows(AtspiObject& object, std::int64_t length);

    // The bounds of [start, end) (a caret's place when they are equal) that the toolkit reported
    // as `reported`, with its rows' heights.
    AXResult<Rect> bounds(std::int64_t start, std::int64_t end, const Rect& reported);

    // Whether a character box as a toolkit reported it is a flat row's (width, no height).
    static bool isFlat(const Rect& reported);
    // Whether it is no box at all (a negative size).
    static bool isNoBox(const Rect& reported);

private:
    // The height of the row whose top is `top` and that holds `offset`; none where no other row
    // tells it.
    AXResult<std::optional<double>> rowHeight(std::int64_t offset, double top);

    AtspiObject& m_object;
    std::int64_t m_length;
};

} // namespace plim
