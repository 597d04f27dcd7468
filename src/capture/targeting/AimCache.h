#pragma once

#include "capture/targeting/AccessibilityTargetPeek.h"
#include "model/Point.h"
#include "platform/AXUIElement.h"

#include <memory>
#include <optional>

namespace plim {

class AXReadMemo;
class Scheduler;

// The last full aim read, kept so that a pointer moving inside the element already outlined costs
// one hit test. The program keeps one for its whole run; it starts empty and is never saved.
//
// Main thread only (asserted in debug builds): the aim read, comment mode, the observation at a
// point and the main-thread half of the media follow-up all run there.
class AimCache {
public:
    struct Entry {
        AXUIElement hit; // what the hit test returned for that read
        std::optional<AccessibilityTarget::Peek> peek; // absent when the read returned none
        bool settled = false; // the element choice needed no deep search, or found a childless leaf
        AXUIElement described; // the element the read described
        Point point; // accessibility space: the read that last filled the cache or reused it
        // What the last read here was told (the full read, or the hit test of a reuse), handed on
        // for a plim of the same place right after it; null when not kept. `readAt`: system uptime
        // when that read ended.
        std::shared_ptr<AXReadMemo> told;
        double readAt = 0;
        // System uptime when a hit test last found `hit` at `point` (the full read or a reuse).
        double foundAt = 0;

        bool operator==(const Entry&) const = default;
    };

    explicit AimCache(Scheduler& scheduler);
    AimCache(const AimCache&) = delete;
    AimCache& operator=(const AimCache&) = delete;

    const std::optional<Entry>& lastAim() const;
    // A full aim read: replaces everything, also when its Peek is absent.
    void fill(Entry entry);
    // A reuse of the cached Peek at `at` (system uptime): the point, when the hit test found it and
    // what that read was told change; nothing happens on an empty cache.
    void updatePoint(Point point, double at, std::shared_ptr<AXReadMemo> told = nullptr);
    // A hit test that found nothing, or a slider adopted in the window of the described element.
    void empty();

private:
    Scheduler& m_scheduler;
    std::optional<Entry> m_lastAim;
};

} // namespace plim
