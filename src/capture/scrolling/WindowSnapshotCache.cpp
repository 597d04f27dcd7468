/*
 * Keeps one snapshot per window element in a small vector searched linearly, ordered by when each
 * was last stored. A stored read is handed out only if it passes the age, frame and coverage
 * checks in turn; a failed check leaves it in place for a less strict caller. Lookups never change
 * the order.
 */
#include "capture/scrolling/WindowSnapshotCache.h"

#include "platform/Scheduler.h"

#include <algorithm>

namespace plim {

WindowSnapshotCache::WindowSnapshotCache(const SerialQueue& mainQueue)
    : m_mainQueue(mainQueue)
{
}

std::optional<WindowSnapshot> WindowSnapshotCache::lookup(const AXUIElement& element, bool requireWide,
    Date now, double maxAge, const Rect& windowFrame, const Rect& region) const
{
    PLIM_ASSERT_ON_QUEUE(m_mainQueue);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
        [&](const auto& entry) { return entry.first.element == element; });
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    const WindowSnapshot& snapshot = found->second;
    // With a `maxAge` of zero or more, a snapshot captured after `now` has a negative age and
    // passes.
    if (now.secondsSince(snapshot.capturedAt) > maxAge) {
        return std::nullopt;
    }
    if (!WindowSnapshot::framesMatch(snapshot.windowFrame, windowFrame)) {
        return std::nullopt;
    }
    if (!snapshot.wide && !snapshot.clip.insetBy(-1, -1).contains(region)) {
        return std::nullopt;
    }
    if (requireWide && !snapshot.wide) {
        return std::nullopt;
    }
    // A read of the scroll area alone serves the scrolled region it was made for, not a region
    // anywhere else in the window.
    if (!requireWide && snapshot.areaOnly) {
        return std::nullopt;
    }
    return snapshot;
}

void WindowSnapshotCache::store(const WindowSnapshot& snapshot, const AXUIElement& element)
{
    PLIM_ASSERT_ON_QUEUE(m_mainQueue);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
        [&](const auto& entry) { return entry.first.element == element; });
    if (found != m_entries.end()) {
        // An older read never replaces a newer one.
        if (snapshot.capturedAt < found->second.capturedAt) {
            return;
        }
        // Erased and appended, not overwritten, so the window moves to the back, away from the end
        // that is trimmed.
        m_entries.erase(found);
    }
    m_entries.emplace_back(Key { element }, snapshot);
    if (m_entries.size() > capacity) {
        // With 7 entries, end - 6 leaves just the first to erase.
        m_entries.erase(m_entries.begin(), m_entries.end() - qsizetype(capacity));
    }
}

const std::vector<std::pair<WindowSnapshotCache::Key, WindowSnapshot>>& WindowSnapshotCache::entries() const
{
    PLIM_ASSERT_ON_QUEUE(m_mainQueue);
    // The next store may invalidate references and iterators into this vector.
    return m_entries;
}

} // namespace plim
