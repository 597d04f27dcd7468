#pragma once

#include "capture/scrolling/ScrolledBlocks.h"
#include "capture/scrolling/WindowSnapshot.h"
#include "capture/scrolling/WindowSnapshotCache.h"
#include "model/Date.h"
#include "model/Point.h"

#include <optional>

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

    // Records a movement at `date`.
    void noteMove(Date date);

    // Whether `snapshot` shows the content at rest: read before anything moved, or begun at
    // least 0.3 s after the last movement.
    bool isSettled(const WindowSnapshot& snapshot) const;
    // The same question under the name the region reader asks it.
    bool isUsable(const WindowSnapshot& snapshot) const { return isSettled(snapshot); }
};

} // namespace plim
