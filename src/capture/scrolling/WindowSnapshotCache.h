#pragma once

#include "capture/scrolling/WindowSnapshot.h"
#include "platform/AXUIElement.h"

#include <optional>
#include <utility>
#include <vector>

namespace plim {

class SerialQueue;

// The recent snapshots of a few windows, shared by the live region reading and the observation
// of a region that follows it. One instance lives with the accessibility targeting's shared
// state for the whole process.
//
// Main thread only, without a lock: every operation asserts (in debug builds) that it runs on
// the main queue given at construction.
class WindowSnapshotCache {
public:
    // A window, equal to another when the accessibility facility says the elements are equal.
    struct Key {
        AXUIElement element;

        bool operator==(const Key&) const = default;
    };

    // The most windows kept.
    static constexpr std::size_t capacity = 6;

    explicit WindowSnapshotCache(const SerialQueue& mainQueue);
    WindowSnapshotCache(const WindowSnapshotCache&) = delete;
    WindowSnapshotCache& operator=(const WindowSnapshotCache&) = delete;

    // The snapshot of `element` when it is at most `maxAge` seconds old at `now`, its window
    // frame matches `windowFrame` (within 1 point), a snapshot that is not wide covers `region`
    // (its clip grown by 1 point), and it is wide when `requireWide`; a read of a scroll area alone
    // (WindowSnapshot::areaOnly) only when `requireWide`. None otherwise.
    std::optional<WindowSnapshot> lookup(const AXUIElement& element, bool requireWide, Date now,
        double maxAge, const Rect& windowFrame, const Rect& region) const;

    // Keeps `snapshot` as the window's current one, unless the stored one was captured later;
    // the oldest windows leave beyond the capacity.
    void store(const WindowSnapshot& snapshot, const AXUIElement& element);

    // In insertion order, oldest first.
    const std::vector<std::pair<Key, WindowSnapshot>>& entries() const;

private:
    const SerialQueue& m_mainQueue;
    std::vector<std::pair<Key, WindowSnapshot>> m_entries;
};

} // namespace plim
