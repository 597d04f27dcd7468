/*
 * Rebuilds the bounds of a text range whose toolkit reports rows without height. The checks in
 * bounds() first let ordinary answers through at little cost, then the first and last characters
 * of the range are read to find its top and bottom rows. rowHeight() measures how tall the last
 * row is from a neighbouring row. Where no height can be told, the reported rectangle goes back
 * unchanged.
 */
#include "platform/linux/AtspiFlatRows.h"

#include "platform/linux/AtspiPlacing.h"
#include "platform/linux/AtspiTextLines.h"

#include <algorithm>

namespace plim {

AtspiFlatRows::AtspiFlatRows(AtspiObject& object, std::int64_t length)
    : m_object(object)
    , m_length(length)
{
}

bool AtspiFlatRows::isFlat(const Rect& reported)
{
    return reported.size.width > 0 && reported.size.height == 0;
}

bool AtspiFlatRows::isNoBox(const Rect& reported)
{
    return reported.size.width < 0 || reported.size.height < 0;
}

AXResult<Rect> AtspiFlatRows::bounds(std::int64_t start, std::int64_t end, const Rect& reported)
{
    if (end == start + 1 && isNoBox(reported)) {
        return Rect(reported.origin, Size {});
    }
    // Past this check start lies below m_length, which the clamp further down relies on: its lower
    // bound must not exceed its upper one.
    if (m_length <= 0 || start >= m_length) {
        return reported;
    }
    // Only a range without height may show a toolkit of flat rows for the first time: other
    // toolkits are asked nothing more.
    AtspiPlacing& placing = m_object.bus().placing();
    const bool known = placing.hasFlatRows(m_object.busName());
    // For an application already known to have flat rows the search goes on whatever the reported
    // height, as a range over several rows can have one that still lacks its last row.
    if (!known && !(reported.size.height == 0 && reported.size.width >= 0)) {
        return reported;
    }
    const AXResult<Rect> first = m_object.characterExtents(start);
    if (!first.ok()) {
        return first.error();
    }
    if (!isFlat(first.value())) {
        return reported;
    }
    if (!known) {
        placing.noteFlatRows(m_object.busName());
    }
    // The row of the range's last character decides where it ends.
    const std::int64_t lastOffset = std::clamp(end - 1, start, m_length - 1);
    // For a caret or a single character both offsets are the same, and the second call is saved.
    AXResult<Rect> last = lastOffset == start ? first : m_object.characterExtents(lastOffset);
    if (!last.ok()) {
        return last.error();
    }
    if (!isFlat(last.value())) {
        last = first;
    }
    const AXResult<std::optional<double>> height = rowHeight(lastOffset, last.value().minY());
    if (!height.ok()) {
        return height.error();
    }
    if (!height.value()) {
        return reported;
    }
    // A negative size gives no usable edge, so the first character's top and left stand in for the
    // reported ones, and the width becomes 0.
    const double top = std::min(first.value().minY(), reported.size.height < 0 ? first.value().minY() : reported.minY());
    // With a first row at 100, a last row at 120 and a row height of 20, the bottom is 140 and the
    // box 40 high.
    const double bottom = last.value().minY() + *height.value();
    const double left = reported.size.width < 0 ? first.value().minX() : reported.minX();
    const double width = reported.size.width < 0 ? 0 : reported.size.width;
    return Rect(left, top, width, bottom - top);
}

AXResult<std::optional<double>> AtspiFlatRows::rowHeight(std::int64_t offset, double top)
{
    const AXResult<AtspiTextLines::Line> line = AtspiTextLines::lineAt(m_object, offset);
    // Only a timeout is passed on as an error, here and in the reads below; other failures mean
    // that the height is unknown.
    if (!line.ok()) {
        return line.error() == AXError::cannotComplete ? AXResult<std::optional<double>>(line.error())
                                                       : std::optional<double>();
    }
    // Rows stand at the same distance in the texts such a toolkit shows: the next row's top, else
    // the row above's, tells it.
    std::optional<std::int64_t> other;
    bool below = true;
    if (line.value().end > line.value().start && line.value().end < m_length) {
        other = line.value().end;
    } else if (line.value().start > 0) {
        // The offset just before this line's start belongs to the line above, whose own start is
        // then measured.
        const AXResult<AtspiTextLines::Line> above = AtspiTextLines::lineAt(m_object, line.value().start - 1);
        if (!above.ok()) {
            return above.error() == AXError::cannotComplete ? AXResult<std::optional<double>>(above.error())
                                                            : std::optional<double>();
        }
        other = above.value().start;
        below = false;
    }
    if (!other) {
        return std::optional<double>();
    }
    const AXResult<Rect> cell = m_object.characterExtents(*other);
    if (!cell.ok()) {
        return cell.error() == AXError::cannotComplete ? AXResult<std::optional<double>>(cell.error())
                                                       : std::optional<double>();
    }
    // Both ways give a positive distance: rows at 100 and 118 give 18, whether measured from the
    // upper row or from the lower one.
    const double step = below ? cell.value().minY() - top : top - cell.value().minY();
    // A neighbour without a flat box, or one that is not on a different row in the expected
    // direction, tells no height.
    if (!isFlat(cell.value()) || step <= 0) {
        return std::optional<double>();
    }
    return std::optional<double>(step);
}

} // namespace plim
