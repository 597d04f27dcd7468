#pragma once

#include "clipboard/PasteboardSnapshot.h"
#include "model/Date.h"
#include "model/RawEnum.h"
#include "platform/Log.h"
#include "platform/ObserverToken.h"
#include "platform/PasteboardReadItem.h"
#include "platform/RunningApplication.h"
#include "platform/Scheduler.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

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
// Main thread only: construction, start, stop, markSelfWrite, the ticks (a repeating timer on
// the main queue) and the callbacks. A tick decides on the main thread from the change count and
// the advertised types alone; the data of an accepted change is read, size-checked
// representation by representation, on a queue of the monitor's own, so a huge copy never holds
// up the main loop. The snapshot comes back to the main queue for onCapture on a later turn, in
// the order of the changes; it is dropped when the monitor has stopped meanwhile, and skipped as
// `paused` when history was paused meanwhile. The facilities and `excludedApps` must outlive the
// monitor; destroying it stops the timer and drops reads still under way.
class PasteboardMonitor {
public:
    enum class SkipReason {
        paused,
        selfWrite, // a change count of our own, or the own marker type
        privacyMarker,
        excludedApp,
        tooLarge, // a representation over the limits, left out (reported while reading; the
                  // change may still be accepted)
        empty, // nothing usable
        tooManyItems, // items past maxItems, left out (reported while reading; the change is
                      // accepted with the first maxItems)
    };

    static constexpr std::int64_t defaultMaxRepresentationBytes = 50 * 1'048'576;
    // What all representations of one snapshot may hold together: thousands of items of 5
    // representations each could otherwise reach many gigabytes, far past anything the history
    // keeps.
    static constexpr std::int64_t defaultMaxSnapshotBytes = 2 * defaultMaxRepresentationBytes;
    // The most items read from one change. A copy of files is one item per file, so this is also
    // the most files one clip keeps; the items past it are left out and reported.
    static constexpr int maxItems = 10'000;
    // The most read of a type that only flags a copy (the password managers' hint).
    static constexpr std::int64_t maxMarkerBytes = 1024;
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
    // An application copies at our request (the copy a plim is made from) and its copy is ours,
    // not the user's: every change until `uptime` (the clock's), or until cleared with 0, is
    // skipped as our own. A copy announced at once arrives before the requester sees it.
    void expectRequestedCopyUntil(double uptime) { m_requestedCopyUntil = uptime; }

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

    // What the reading of one change found, off the main thread.
    struct Reading {
        // A representation left out for its size.
        struct Omission {
            QString type;
            std::int64_t byteCount = 0; // at least this much: more than `limit`
            std::int64_t limit = 0;
            bool operator==(const Omission&) const = default;
        };
        QList<PasteboardSnapshot::Item> items; // those that yielded a representation
        QList<Omission> omissions;
        std::size_t omittedItemCount = 0; // items past the limit, not looked at

        bool operator==(const Reading&) const = default;
    };

    // Reads the first `itemLimit` items: every supported text type an item advertises and the
    // first advertised picture type, each at most `maxRepresentationBytes` and all together at
    // most `maxSnapshotBytes`. Any thread.
    static Reading readItems(const std::vector<std::unique_ptr<PasteboardReadItem>>& items,
        std::int64_t maxRepresentationBytes, std::int64_t maxSnapshotBytes, int itemLimit = maxItems);

private:
    void poll();
    void skip(SkipReason reason);
    void deliver(const Reading& reading, std::int64_t changeCount,
        const std::optional<RunningApplication>& frontmost, Date capturedAt);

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
    double m_requestedCopyUntil = 0;
    // Where the data of accepted changes is read.
    std::shared_ptr<SerialQueue> m_readQueue;
    // Reads finishing after the monitor is gone find this empty.
    std::shared_ptr<PasteboardMonitor*> m_self;
};

template <> struct RawValues<PasteboardMonitor::SkipReason> {
    static constexpr std::array values {
        std::pair { PasteboardMonitor::SkipReason::paused, std::string_view("paused") },
        std::pair { PasteboardMonitor::SkipReason::selfWrite, std::string_view("selfWrite") },
        std::pair { PasteboardMonitor::SkipReason::privacyMarker, std::string_view("privacyMarker") },
        std::pair { PasteboardMonitor::SkipReason::excludedApp, std::string_view("excludedApp") },
        std::pair { PasteboardMonitor::SkipReason::tooLarge, std::string_view("tooLarge") },
        std::pair { PasteboardMonitor::SkipReason::empty, std::string_view("empty") },
        std::pair { PasteboardMonitor::SkipReason::tooManyItems, std::string_view("tooManyItems") },
    };
};

} // namespace plim
