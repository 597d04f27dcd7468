#pragma once

#include "capture/scrolling/ScrolledBlocks.h"
#include "capture/scrolling/WindowSnapshot.h"
#include "capture/scrolling/WindowSnapshotCache.h"
#include "model/Date.h"
#include "model/Point.h"

#include <optional>
#include <vector>

namespace plim {

// The state of one region selection while the content scrolls under it: its window, where it
// began, the current scroll offset, when the offset moved, and the text gathered across the
// scroll. Made by the live region reading at the first offset change and kept for the
// observation of the region that follows. Main thread only.
class ScrollSelection {
public:
    // Before the first move.
    static constexpr Date distantPast { -62'135'596'800 };
    // A read that began this long after the last move shows the content at rest.
    static constexpr double settleTime = 0.3;

    ScrollSelection(WindowSnapshotCache::Key key, Point anchor);

    WindowSnapshotCache::Key key;
    // Where the selection began, accessibility space.
    Point anchor;
    // The current believed scroll offset.
    double offset = 0;
    std::optional<Date> firstMovedAt;
    Date lastMovedAt = distantPast;
    ScrolledBlocks blocks;
    // The scroll area under the anchor, once the reads made while scrolling have found it and read
    // it alone; none while they read the window whole. The read for the region's text reads it
    // alone too: a read of the window takes the text around the area along with it wherever the
    // area lies inside a larger one (a box in a page), and even more where the read is cut short
    // before it reaches the area.
    std::optional<AXUIElement> area;
    // Every movement and every whole wheel click so far, in date order.
    std::vector<Date> moves;
    std::vector<Date> clicks;
    // Every time the content was seen to have come to rest after a movement, in date order.
    std::vector<Date> rests;

    // Records a movement at `date`. Dates may come out of order: a wheel click is dated when it
    // went, the offset it led to when it was believed, a moment later.
    void noteMove(Date date);
    // Records a whole wheel click posted at `date`: the content jumps then, by a distance only a
    // later read can tell.
    void noteClick(Date date);
    // Records that the content was seen standing still at `date`, every movement before it over
    // (the autoscroller watches the screen for that): a read begun after it needs no settle time.
    void noteRest(Date date);

    // Whether `snapshot` shows the content at rest: it began and ended within one still period,
    // begun at least 0.3 s after the movement before it, or after the content was seen at rest
    // following that movement, and with nothing moving until it ended. One that ended before
    // anything moved is at rest.
    bool isSettled(const WindowSnapshot& snapshot) const;
    // The same question under the name the region reader asks it.
    bool isUsable(const WindowSnapshot& snapshot) const { return isSettled(snapshot); }
    // Whether `snapshot` shows the content as it stands now: settled, and nothing has moved since
    // it ended. A settled read taken before the last move is still right where it was taken, but
    // no longer shows what the region ends on.
    bool isCurrent(const WindowSnapshot& snapshot) const;
    // Whether the content stands still at `now`: the settle time has passed since the last
    // movement, or the content was seen at rest after it.
    bool isAtRest(Date now) const;
    // Whether the content moves by whole wheel clicks: jumps whose length only a read at rest
    // after each can tell.
    bool goesByClicks() const { return !clicks.empty(); }
};

} // namespace plim
