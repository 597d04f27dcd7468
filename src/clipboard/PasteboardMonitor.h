#pragma once

#include "clipboard/PasteboardSnapshot.h"
#include "model/Date.h"
#include "model/RawEnum.h"
#include "platform/Log.h"
#include "platform/ObserverToken.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardReadItem.h"
#include "platform/ProcessId.h"
#include "platform/RunningApplication.h"
#include "platform/Scheduler.h"

#include <array>
#include <atomic>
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
// Where the pasteboard hands over each change by another program as it happens
// (Pasteboard::readsChanges), nothing polls: every change is read on the pasteboard's own thread
// as soon as it is handed over, however late the main loop turns, and judged on the main thread
// afterwards, in order; our own writes, which nobody announces, are judged on the turn after
// markSelfWrite.
// Skipped, in this order, each with a reason: our own writes (a change count marked by
// markSelfWrite, or the own marker type), every change while paused, changes flagged private by
// the copying program, changes made while an excluded application is in front, and changes with
// nothing readable. A change is credited to the process its owner names, else to the application
// in front when it was made: where the pasteboard hands changes over, the front as the
// pasteboard took the change in, and a change after which another window came to the front
// before that is skipped (`sourceUnknown`), since it could be an excluded application's. A change is consumed once its count has been seen: it is never looked at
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
        // Neither the copy's owner nor the window in front tells where it was made: another
        // window came to the front before the change was taken in.
        sourceUnknown,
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
    // from the current change count on: changes made while stopped are never reported. Where the
    // pasteboard hands over its changes, takes each of them instead and polls nothing. No effect
    // while running.
    void start();
    // As start(), when the program starts recording as it launches, the user having agreed
    // before: a copy another program made while the program was still starting (since the
    // pasteboard was made) is taken too, where the pasteboard hands its changes over.
    void startAtLaunch();
    // No effect while stopped. Own change counts stay marked.
    void stop();
    bool isRunning() const { return m_running; }

    // Remembers a change count of our own write, to skip once when it is seen (on the next turn
    // where the pasteboard hands over its changes, since nobody announces ours).
    void markSelfWrite(std::int64_t changeCount);
    // The change counted `changeCount` is the copy an application made at our request: skipped as
    // our own when it is judged. Where the pasteboard hands changes over, it is judged as it is
    // handed over, however late that is (the requester may see the count move while the copy is
    // still being read).
    void markRequestedCopy(std::int64_t changeCount);
    // An application copies at our request (the copy a plim is made from) and its copy is ours,
    // not the user's: every change until `uptime` (the clock's), or until cleared with 0, is
    // skipped as our own. A copy announced at once arrives before the requester sees it.
    void expectRequestedCopyUntil(double uptime) { m_requestedCopyUntil = uptime; }

    double pollInterval() const { return m_pollInterval; }
    // Read when the timer is created.
    void setPollInterval(double seconds) { m_pollInterval = seconds; }

    // The largest representation read into a snapshot.
    std::int64_t maxRepresentationBytes() const { return m_shared->maxRepresentationBytes; }
    void setMaxRepresentationBytes(std::int64_t bytes) { m_shared->maxRepresentationBytes = bytes; }
    // The most one snapshot holds in all; a representation that would pass it is dropped like
    // one over maxRepresentationBytes.
    std::int64_t maxSnapshotBytes() const { return m_shared->maxSnapshotBytes; }
    void setMaxSnapshotBytes(std::int64_t bytes) { m_shared->maxSnapshotBytes = bytes; }

    bool isPaused() const { return m_shared->paused; }
    void setPaused(bool paused) { m_shared->paused = paused; }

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
    // What the main thread sets and the pasteboard's thread reads for each change it hands over.
    struct Shared {
        std::atomic<std::int64_t> maxRepresentationBytes = defaultMaxRepresentationBytes;
        std::atomic<std::int64_t> maxSnapshotBytes = defaultMaxSnapshotBytes;
        std::atomic<bool> paused = false;
    };
    // One change handed over by the pasteboard, as read on its thread.
    struct ReadChange {
        std::int64_t changeCount = 0;
        std::optional<ProcessId> owner;
        std::optional<PasteboardChange::Front> front;
        std::size_t itemCount = 0;
        bool unread = false; // history was paused: nothing was read
        bool ownMarker = false;
        bool privacyMarker = false;
        Reading reading;
    };
    static Reading readItemsOf(const std::vector<const PasteboardReadItem*>& items,
        std::int64_t maxRepresentationBytes, std::int64_t maxSnapshotBytes, int itemLimit);
    static ReadChange readChange(const PasteboardChange& change, const Shared& shared);
    void start(bool withEarlier);
    void rememberOwnCount(std::int64_t changeCount);
    void judge(const ReadChange& change);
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
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    CaptureHandler m_onCapture;
    SkipHandler m_onSkip;
    bool m_running = false;
    std::optional<TaskHandle> m_timer;
    ObserverToken m_announcements;
    ObserverToken m_changes;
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
        std::pair { PasteboardMonitor::SkipReason::sourceUnknown, std::string_view("sourceUnknown") },
    };
};

} // namespace plim
