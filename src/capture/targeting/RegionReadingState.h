#pragma once

#include "capture/scrolling/ScrollSelection.h"
#include "capture/scrolling/WindowSnapshotCache.h"

#include <memory>

namespace plim {

// What the live region reading leaves for the observation of the region that follows it: the
// shared window snapshots and the scroll selection of the region being read. One instance for
// the whole program, made by its owner and handed to both. Main thread only, without a lock.
struct RegionReadingState {
    explicit RegionReadingState(const SerialQueue& mainQueue)
        : snapshotCache(mainQueue)
    {
    }
    RegionReadingState(const RegionReadingState&) = delete;
    RegionReadingState& operator=(const RegionReadingState&) = delete;

    WindowSnapshotCache snapshotCache;
    // Cleared when a live reading starts, set at its first scroll move, and kept after it ends
    // so that the plim of the region still finds it.
    std::shared_ptr<ScrollSelection> currentScroll;
};

} // namespace plim
