#include "capture/scrolling/ScrollSelection.h"

#include <algorithm>

namespace plim {

ScrollSelection::ScrollSelection(WindowSnapshotCache::Key key, Point anchor)
    : key(std::move(key))
    , anchor(anchor)
{
}

namespace {

// Dates are seconds since 1970 in doubles: a difference of two of them is off by up to a few
// tenths of a microsecond, which must not turn a read begun 0.3 s later into an unsettled one.
constexpr double rounding = 1e-6;

void insertInOrder(std::vector<Date>& dates, Date date)
{
    dates.insert(std::upper_bound(dates.begin(), dates.end(), date), date);
}

// Whether one of `dates` (in order) lies after `from` and at or before `to`.
bool anyWithin(const std::vector<Date>& dates, Date from, Date to)
{
    const auto first = std::upper_bound(dates.begin(), dates.end(), from);
    return first != dates.end() && *first <= to;
}

} // namespace

void ScrollSelection::noteMove(Date date)
{
    if (!firstMovedAt || date < *firstMovedAt) {
        firstMovedAt = date;
    }
    lastMovedAt = std::max(lastMovedAt, date);
    insertInOrder(moves, date);
}

void ScrollSelection::noteClick(Date date)
{
    noteMove(date);
    insertInOrder(clicks, date);
}

bool ScrollSelection::isSettled(const WindowSnapshot& snapshot) const
{
    // A movement up to the settle time before the read began may still be under way as it reads;
    // one before it ended changes what it read.
    const Date began = snapshot.capturedAt.addingSeconds(-snapshot.duration);
    return !anyWithin(moves, began.addingSeconds(-(settleTime - rounding)), snapshot.capturedAt);
}

bool ScrollSelection::isCurrent(const WindowSnapshot& snapshot) const
{
    return isSettled(snapshot) && !(lastMovedAt > snapshot.capturedAt);
}

} // namespace plim
