#include "capture/scrolling/ScrollSelection.h"

namespace plim {

ScrollSelection::ScrollSelection(WindowSnapshotCache::Key key, Point anchor)
    : key(std::move(key))
    , anchor(anchor)
{
}

void ScrollSelection::noteMove(Date date)
{
    if (!firstMovedAt) {
        firstMovedAt = date;
    }
    lastMovedAt = date;
}

bool ScrollSelection::isSettled(const WindowSnapshot& snapshot) const
{
    if (firstMovedAt && snapshot.capturedAt < *firstMovedAt) {
        return true;
    }
    // Dates are seconds since 1970 in doubles: a difference of two of them is off by up to a
    // few tenths of a microsecond, which must not turn a read begun 0.3 s later into an unsettled one.
    constexpr double rounding = 1e-6;
    const Date began = snapshot.capturedAt.addingSeconds(-snapshot.duration);
    return began.secondsSince(lastMovedAt) >= settleTime - rounding;
}

} // namespace plim
