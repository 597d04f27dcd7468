#include "capture/scrolling/ScrollSelection.h"

#include <algorithm>
#include <iterator>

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

void ScrollSelection::noteRest(Date date)
{
    insertInOrder(rests, date);
}

bool ScrollSelection::isSettled(const WindowSnapshot& snapshot) const
{
    // A movement up to the settle time before the read began may still be under way as it reads,
    // unless the content was seen at rest after it; one before it ended changes what it read.
    const Date began = snapshot.capturedAt.addingSeconds(-snapshot.duration);
    if (anyWithin(moves, began, snapshot.capturedAt)) {
        return false;
    }
    const auto last = std::upper_bound(moves.begin(), moves.end(), began);
    if (last == moves.begin()) {
        return true;
    }
    const Date lastMove = *std::prev(last);
    if (!(lastMove > began.addingSeconds(-(settleTime - rounding)))) {
        return true;
    }
    return anyWithin(rests, lastMove, began);
}

bool ScrollSelection::isAtRest(Date now) const
{
    return !(now.secondsSince(lastMovedAt) < settleTime - rounding) || (!rests.empty() && rests.back() > lastMovedAt);
}

bool ScrollSelection::isCurrent(const WindowSnapshot& snapshot) const
{
    return isSettled(snapshot) && !(lastMovedAt > snapshot.capturedAt);
}

} // namespace plim
