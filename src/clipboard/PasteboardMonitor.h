#pragma once

#include "clipboard/PasteboardSnapshot.h"
#include "model/RawEnum.h"
#include "platform/Log.h"
#include "platform/ObserverToken.h"
#include "platform/RunningApplication.h"
#include "platform/Scheduler.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace plim {

class Clock;
class ExcludedApps;
class Pasteboard;
class Workspace;

// Notices every change of the general pasteboard by polling its change count, decides whether the
// change belongs in the clipboard history and, if so, reads it into a snapshot for onCapture.
// Where the pasteboard announces other programs' copies, each announcement runs the same tick at
// once: copies made faster than the poll (a script, a user copying line after line) are each
// read while their owner still offers them. The poll stays for whatever goes unannounced.
// Skipped, in this order, each with a reason: our own writes (a change count marked by
// markSelfWrite, or the own marker type), every change while paused, changes flagged private by
// the copying program, changes made while an excluded application is in front, and changes with
// nothing readable. A change is consumed once its count has been seen: it is never looked at
// again, so copies made while paused are never recorded.
//
// Main thread only: construction, start, stop, markSelfWrite and the ticks (a repeating timer on
// the main queue). onCapture is called inside the tick and must return quickly. The facilities
// and `excludedApps` must outlive the monitor; destroying it stops the timer.
class PasteboardMonitor {
public:
    enum class SkipReason {
        paused,
        selfWrite, // a change count of our own, or the own marker type
        privacyMarker,
        excludedApp,
        tooLarge, // a picture over the limits (reported while reading; the change may be accepted)
        empty, // nothing usable
    };

    static constexpr std::int64_t defaultMaxRepresentationBytes = 50 * 1'048'576;
    // What all representations of one snapshot may hold together: 64 items of 5 representations
    // each could otherwise reach many gigabytes, far past anything the history keeps.
    static constexpr std::int64_t defaultMaxSnapshotBytes = 2 * defaultMaxRepresentationBytes;
    static constexpr int maxItems = 64;
    // Own change counts kept before the oldest are forgotten, and how many a trim keeps.
    static constexpr std::size_t maxSelfWriteChangeCounts = 32;
    static constexpr std::size_t keptSelfWriteChangeCounts = 16;

    using CaptureHandler = std::function<void(const PasteboardSnapshot&)>;
    using SkipHandler = std::function<void(SkipReason)>;

    // Reads the current change count; starts nothing.
    PasteboardMonitor(Pasteboard& pasteboard, const ExcludedApps& excludedApps, Workspace& workspace,
        Scheduler& scheduler, const Clock& clock, Log& log, double pollInterval);
    ~PasteboardMonitor();
    PasteboardMonitor(const PasteboardMonitor&) = delete;
    PasteboardMonitor& operator=(const PasteboardMonitor&) = delete;

    // Polls every pollInterval (tolerance a quarter of it), and ticks on every announced change,
    // from the current change count on: changes made while stopped are never reported. No effect
    // while running.
    void start();
    // No effect while stopped. Own change counts stay marked.
    void stop();
    bool isRunning() const { return m_timer.has_value(); }

    // Remembers a change count of our own write, to skip once when it is seen.
    void markSelfWrite(std::int64_t changeCount);

    double pollInterval() const { return m_pollInterval; }
    // Read when the timer is created.
    void setPollInterval(double seconds) { m_pollInterval = seconds; }

    // The largest representation read into a snapshot.
    std::int64_t maxRepresentationBytes() const { return m_maxRepresentationBytes; }
    void setMaxRepresentationBytes(std::int64_t bytes) { m_maxRepresentationBytes = bytes; }
    // The most one snapshot holds in all; a representation that would pass it is dropped like
    // one over maxRepresentationBytes.
    std::int64_t maxSnapshotBytes() const { return m_maxSnapshotBytes; }
    void setMaxSnapshotBytes(std::int64_t bytes) { m_maxSnapshotBytes = bytes; }

    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused) { m_isPaused = paused; }

    void setOnCapture(CaptureHandler handler) { m_onCapture = std::move(handler); }
    void setOnSkip(SkipHandler handler) { m_onSkip = std::move(handler); }

private:
    void poll();
    void skip(SkipReason reason);
    std::optional<PasteboardSnapshot> readSnapshot(
        std::int64_t changeCount, const std::optional<RunningApplication>& frontmost);

    Pasteboard& m_pasteboard;
    const ExcludedApps& m_excludedApps;
    Workspace& m_workspace;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    Logger m_log;
    double m_pollInterval;
    std::int64_t m_maxRepresentationBytes = defaultMaxRepresentationBytes;
    std::int64_t m_maxSnapshotBytes = defaultMaxSnapshotBytes;
    bool m_isPaused = false;
    CaptureHandler m_onCapture;
    SkipHandler m_onSkip;
    std::optional<TaskHandle> m_timer;
    ObserverToken m_announcements;
    std::int64_t m_lastChangeCount;
    std::set<std::int64_t> m_selfWriteChangeCounts;
};

template <> struct RawValues<PasteboardMonitor::SkipReason> {
    static constexpr std::array values {
        std::pair { PasteboardMonitor::SkipReason::paused, std::string_view("paused") },
        std::pair { PasteboardMonitor::SkipReason::selfWrite, std::string_view("selfWrite") },
        std::pair { PasteboardMonitor::SkipReason::privacyMarker, std::string_view("privacyMarker") },
        std::pair { PasteboardMonitor::SkipReason::excludedApp, std::string_view("excludedApp") },
        std::pair { PasteboardMonitor::SkipReason::tooLarge, std::string_view("tooLarge") },
        std::pair { PasteboardMonitor::SkipReason::empty, std::string_view("empty") },
    };
};

} // namespace plim
