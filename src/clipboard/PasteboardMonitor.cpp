/*
 * Watches the pasteboard and passes on the copies that its checks let through. Where the
 * pasteboard hands changes over, readChange reads them on the spot and judge decides later on the
 * main queue. Elsewhere a timer and announcements drive poll, which judges first and then has the
 * bytes read on a separate queue. Both ways meet in deliver, which reports what was left out and
 * calls the capture handler. Work off the main queue does not touch the monitor: it gets its
 * limits as values or through the shared settings, and its result returns through a weak pointer.
 */
#include "clipboard/PasteboardMonitor.h"

#include "clipboard/SupportedPasteboardType.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardData.h"
#include "platform/Workspace.h"
#include "security/ExcludedApps.h"
#include "security/PasteboardPrivacyMarkers.h"

#include <algorithm>
#include <iterator>

namespace plim {

namespace {

// The data of a marker type, from the first item that offers it.
template <typename Items>
std::optional<QByteArray> markerData(const Items& items, const QString& type, std::int64_t maxBytes)
{
    // Only the first item that offers the type counts. If its data is absent or over the limit,
    // the answer is none and later items are not tried.
    for (const auto& item : items) {
        if (item->types().contains(type)) {
            PasteboardData found = item->read(type, maxBytes);
            if (found.status != PasteboardData::Status::read) {
                return std::nullopt;
            }
            return std::move(found.bytes);
        }
    }
    return std::nullopt;
}

} // namespace

PasteboardMonitor::PasteboardMonitor(Pasteboard& pasteboard, const ExcludedApps& excludedApps,
    Workspace& workspace, Scheduler& scheduler, const Clock& clock, Log& log, double pollInterval)
    : m_pasteboard(pasteboard)
    , m_excludedApps(excludedApps)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
    , m_clock(clock)
    , m_log(log, QStringLiteral("pasteboard"))
    , m_pollInterval(pollInterval)
    , m_lastChangeCount(pasteboard.changeCount())
    , m_readQueue(scheduler.makeSerialQueue(QStringLiteral("app.plim.pasteboard-read")))
    , m_self(std::make_shared<PasteboardMonitor*>(this))
{
}

// m_self goes first, so tasks still waiting on the main queue find an expired pointer and do
// nothing. A read that finishes while stop is letting go of its sources may still post its result,
// which then ends the same way.
PasteboardMonitor::~PasteboardMonitor()
{
    m_self.reset();
    stop();
}

void PasteboardMonitor::start()
{
    start(false);
}

void PasteboardMonitor::startAtLaunch()
{
    start(true);
}

// withEarlier matters only where the pasteboard hands changes over. The polling way starts from
// the count taken here and so passes over what is already on the pasteboard.
void PasteboardMonitor::start(bool withEarlier)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    // A second start keeps the sources in place; without this check they would be set up again.
    if (m_running) {
        return;
    }
    m_running = true;
    m_lastChangeCount = m_pasteboard.changeCount();
    if (m_pasteboard.readsChanges()) {
        // Read where the pasteboard hands the change over; judged here on a later turn. The
        // token is reset before the monitor goes, once a read under way has returned.
        m_changes = m_pasteboard.readChanges(
            [shared = m_shared, self = std::weak_ptr<PasteboardMonitor*>(m_self),
                mainQueue = &m_scheduler.main()](const PasteboardChange& change) {
                // The lambda holds the shared settings and not the monitor, so reading needs
                // nothing that belongs to the main queue.
                const ReadChange read = readChange(change, *shared);
                mainQueue->post([self, read] {
                    if (const auto monitor = self.lock(); monitor && *monitor) {
                        (*monitor)->judge(read);
                    }
                });
            },
            withEarlier);
        return;
    }
    // The timer is cancelled and the observation detached before the monitor goes, so no tick
    // outlives it.
    m_timer = m_scheduler.main().repeat(m_pollInterval, m_pollInterval * 0.25, [this] { poll(); });
    // An announcement only brings a poll forward; the timer goes on beside it. A change noticed by
    // both is handled once, because poll compares the count with the last one it saw.
    if (m_pasteboard.announcesChanges()) {
        m_announcements = m_pasteboard.observeChanges([this] { poll(); });
    }
}

void PasteboardMonitor::stop()
{
    // Results already on their way are dropped by this flag, which judge and deliver check on
    // arrival.
    m_running = false;
    m_changes.reset();
    m_announcements.reset();
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
}

// Past the maximum, the set is cut back in one go to its last entries. The number kept must not
// exceed the maximum, or std::prev would step back past the beginning.
void PasteboardMonitor::rememberOwnCount(std::int64_t changeCount)
{
    m_selfWriteChangeCounts.insert(changeCount);
    if (m_selfWriteChangeCounts.size() > maxSelfWriteChangeCounts) {
        m_selfWriteChangeCounts.erase(m_selfWriteChangeCounts.begin(),
            std::prev(m_selfWriteChangeCounts.end(), std::ptrdiff_t(keptSelfWriteChangeCounts)));
    }
}

// Unlike markSelfWrite this posts nothing: the count waits until judge or poll meets the change
// and uses it up.
void PasteboardMonitor::markRequestedCopy(std::int64_t changeCount)
{
    rememberOwnCount(changeCount);
}

void PasteboardMonitor::markSelfWrite(std::int64_t changeCount)
{
    rememberOwnCount(changeCount);
    if (m_running && m_pasteboard.readsChanges()) {
        // Nothing hands our own write over: it is judged once, here, on the next turn.
        m_scheduler.main().post([self = std::weak_ptr<PasteboardMonitor*>(m_self), changeCount] {
            const auto monitor = self.lock();
            // The erase decides who reports the write. If judge has already used the count up,
            // nothing is left to erase and the skip is not reported twice. While the monitor is
            // stopped, the count stays in the set.
            if (monitor && *monitor && (*monitor)->m_running
                && (*monitor)->m_selfWriteChangeCounts.erase(changeCount) > 0) {
                (*monitor)->skip(SkipReason::selfWrite);
            }
        });
    }
}

void PasteboardMonitor::skip(SkipReason reason)
{
    m_log.debug(QStringLiteral("Pasteboard change skipped: %1").arg(toRaw(reason)));
    if (m_onSkip) {
        m_onSkip(reason);
    }
}

// Stops at the first reason not to read on and leaves the later fields at their defaults. The
// count, owner, front and number of items are filled in before that, so judge has them in each
// case.
PasteboardMonitor::ReadChange PasteboardMonitor::readChange(const PasteboardChange& change, const Shared& shared)
{
    ReadChange read;
    read.changeCount = change.changeCount;
    read.owner = change.owner;
    read.front = change.front;
    read.itemCount = change.items.size();
    if (shared.paused) {
        read.unread = true;
        return read;
    }
    // The types of all items are merged, so a marker on a single item holds for the whole copy.
    QStringList types;
    for (const auto& item : change.items) {
        for (const QString& type : item->types()) {
            if (!types.contains(type)) {
                types.append(type);
            }
        }
    }
    // A copy flagged as ours or as private is not read any further.
    if (types.contains(PasteboardPrivacyMarkers::selfWrite())) {
        read.ownMarker = true;
        return read;
    }
    const auto readData
        = [&](const QString& type) { return markerData(change.items, type, maxMarkerBytes); };
    if (PasteboardPrivacyMarkers::containsMarker(types, readData)) {
        read.privacyMarker = true;
        return read;
    }
    // Borrowed pointers: the change keeps the items, and the list is used only during this call.
    std::vector<const PasteboardReadItem*> items;
    items.reserve(change.items.size());
    for (const auto& item : change.items) {
        items.push_back(item.get());
    }
    read.reading = readItemsOf(items, shared.maxRepresentationBytes, shared.maxSnapshotBytes, maxItems);
    return read;
}

// Applies the checks in the order own write, pause, markers, excluded application, empty copy. The
// first that matches gives the reason, so each change is skipped at most once here.
void PasteboardMonitor::judge(const ReadChange& change)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (!m_running) {
        return;
    }
    // Never moves back: with 12 already noted, a change numbered 10 that arrives late leaves it at
    // 12.
    m_lastChangeCount = std::max(m_lastChangeCount, change.changeCount);
    // The erase comes first in the condition so that the count is used up even while the time
    // window of a requested copy would already excuse the change.
    if (m_selfWriteChangeCounts.erase(change.changeCount) > 0 || m_clock.uptime() < m_requestedCopyUntil) {
        skip(SkipReason::selfWrite);
        return;
    }
    // Covers both moments: a pause during the read left nothing to deliver, and a pause since then
    // discards what was read.
    if (change.unread || isPaused()) {
        skip(SkipReason::paused);
        return;
    }
    if (change.ownMarker) {
        skip(SkipReason::selfWrite);
        return;
    }
    if (change.privacyMarker) {
        skip(SkipReason::privacyMarker);
        return;
    }
    std::optional<RunningApplication> frontmost
        = change.owner ? m_workspace.runningApplication(*change.owner) : std::nullopt;
    if (!frontmost && change.front) {
        // The front now may be another window than at the copy: the one the pasteboard saw as
        // it took the change in counts, and none when that one came after the copy.
        if (change.front->changed) {
            skip(SkipReason::sourceUnknown);
            return;
        }
        // When the pasteboard named no process for the front, the source stays unknown. The
        // application in front now is not asked, as it is only when the pasteboard gave no front
        // at all.
        if (change.front->process) {
            frontmost = m_workspace.runningApplication(*change.front->process);
        }
    } else if (!frontmost) {
        frontmost = m_workspace.frontmostApplication();
    }
    // An unknown source is passed on as an absent identifier, so the exclusion list decides about
    // that case too.
    if (m_excludedApps.isExcluded(frontmost ? frontmost->bundleIdentifier : std::nullopt)) {
        skip(SkipReason::excludedApp);
        return;
    }
    if (change.itemCount == 0) {
        skip(SkipReason::empty);
        return;
    }
    // The time is that of this judgement, not of the copy itself.
    deliver(change.reading, change.changeCount, frontmost, m_clock.now());
}

void PasteboardMonitor::poll()
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    const std::int64_t changeCount = m_pasteboard.changeCount();
    if (changeCount == m_lastChangeCount) {
        return;
    }
    // Noted before the checks, so a skipped change is not judged again at the next tick. Changes
    // between two polls count as one: going from 5 to 8 judges only what is there at 8.
    m_lastChangeCount = changeCount;

    if (m_selfWriteChangeCounts.erase(changeCount) > 0 || m_clock.uptime() < m_requestedCopyUntil) {
        skip(SkipReason::selfWrite);
        return;
    }
    if (isPaused()) {
        skip(SkipReason::paused);
        return;
    }
    // The markers are looked at before the items are fetched for their contents, so a private copy
    // is left after its types and marker data.
    const QStringList types = m_pasteboard.types();
    if (types.contains(PasteboardPrivacyMarkers::selfWrite())) {
        skip(SkipReason::selfWrite);
        return;
    }
    const auto readData
        = [this](const QString& type) { return markerData(m_pasteboard.items(), type, maxMarkerBytes); };
    if (PasteboardPrivacyMarkers::containsMarker(types, readData)) {
        skip(SkipReason::privacyMarker);
        return;
    }
    std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    // A copy made from a terminal happens while the terminal, or whatever is in front, has the
    // focus: where the desktop names the process that made the copy, that process is the source.
    if (const std::optional<ProcessId> owner = m_pasteboard.ownerProcess()) {
        // An owner that is not known as a running application leaves the frontmost one as the
        // source.
        if (std::optional<RunningApplication> maker = m_workspace.runningApplication(*owner)) {
            frontmost = std::move(maker);
        }
    }
    if (m_excludedApps.isExcluded(frontmost ? frontmost->bundleIdentifier : std::nullopt)) {
        skip(SkipReason::excludedApp);
        return;
    }
    // Shared because the reading task is a copyable closure and a vector of unique pointers cannot
    // be copied; it also keeps the items alive until they have been read.
    auto items = std::make_shared<std::vector<std::unique_ptr<PasteboardReadItem>>>(m_pasteboard.items());
    if (items->empty()) {
        skip(SkipReason::empty);
        return;
    }

    // The bytes are fetched and measured away from the main thread; the answer comes back here.
    const Date capturedAt = m_clock.now();
    // Both limits are fetched here, on the main queue, so that the reading task need not ask the
    // monitor for them.
    const std::int64_t representationLimit = maxRepresentationBytes();
    const std::int64_t snapshotLimit = maxSnapshotBytes();
    const std::weak_ptr<PasteboardMonitor*> self = m_self;
    SerialQueue* mainQueue = &m_scheduler.main();
    m_readQueue->post([=] {
        const Reading reading = readItems(*items, representationLimit, snapshotLimit);
        // The count, source and time were taken at the poll, so a slow read does not credit the
        // copy to an application that came to the front meanwhile.
        mainQueue->post([=] {
            if (const auto monitor = self.lock(); monitor && *monitor) {
                (*monitor)->deliver(reading, changeCount, frontmost, capturedAt);
            }
        });
    });
}

void PasteboardMonitor::deliver(const Reading& reading, std::int64_t changeCount,
    const std::optional<RunningApplication>& frontmost, Date capturedAt)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (!isRunning()) {
        m_log.debug(QStringLiteral("Pasteboard change dropped: the monitor stopped while it was read"));
        return;
    }
    // Asked again because the pause may have been switched on while the bytes were being read.
    if (isPaused()) {
        skip(SkipReason::paused);
        return;
    }
    // Omissions do not stop the delivery. A copy with readable text and an oversized picture
    // reports tooLarge and is still captured, so one change can call the skip handler several
    // times.
    for (const Reading::Omission& omission : reading.omissions) {
        m_log.notice(
            QStringLiteral("Pasteboard data over the limit left out: %1, %2 bytes or more (limit %3)")
                .arg(omission.type, QString::number(omission.byteCount), QString::number(omission.limit)));
        if (m_onSkip) {
            m_onSkip(SkipReason::tooLarge);
        }
    }
    if (reading.omittedItemCount > 0) {
        m_log.notice(QStringLiteral("Pasteboard items past the first %1 left out: %2")
                         .arg(QString::number(maxItems), QString::number(reading.omittedItemCount)));
        if (m_onSkip) {
            m_onSkip(SkipReason::tooManyItems);
        }
    }
    // Catches copies that had items but no supported data that could be read, which the earlier
    // checks on the number of items let through.
    if (reading.items.isEmpty()) {
        skip(SkipReason::empty);
        return;
    }
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    snapshot.items = reading.items;
    snapshot.frontmostBundleID = frontmost ? frontmost->bundleIdentifier : std::nullopt;
    snapshot.frontmostAppName = frontmost ? frontmost->localizedName : std::nullopt;
    snapshot.capturedAt = capturedAt;
    if (m_onCapture) {
        m_onCapture(snapshot);
    }
}

PasteboardMonitor::Reading PasteboardMonitor::readItems(
    const std::vector<std::unique_ptr<PasteboardReadItem>>& items, std::int64_t maxRepresentationBytes,
    std::int64_t maxSnapshotBytes, int itemLimit)
{
    std::vector<const PasteboardReadItem*> read;
    read.reserve(items.size());
    for (const auto& item : items) {
        read.push_back(item.get());
    }
    return readItemsOf(read, maxRepresentationBytes, maxSnapshotBytes, itemLimit);
}

// Both ways of reading end here. The snapshot's allowance is shared by all items in order, so
// large early items leave less for later ones.
PasteboardMonitor::Reading PasteboardMonitor::readItemsOf(const std::vector<const PasteboardReadItem*>& items,
    std::int64_t maxRepresentationBytes, std::int64_t maxSnapshotBytes, int itemLimit)
{
    Reading reading;
    std::int64_t total = 0;
    // Each read takes no more than fits in what is left of the snapshot's allowance.
    const auto readLimited
        = [&](const PasteboardReadItem& item, const QString& type) -> std::optional<QByteArray> {
        // With 10 allowed for each representation and 25 for the snapshot, two reads of 10 leave a
        // limit of 5 for the third. The outer maximum keeps the limit from going below zero.
        const std::int64_t limit
            = std::max<std::int64_t>(0, std::min(maxRepresentationBytes, maxSnapshotBytes - total));
        PasteboardData found = item.read(type, limit);
        switch (found.status) {
        case PasteboardData::Status::read:
            // Only data actually taken uses up the allowance, so after an oversized type a smaller
            // one may still fit.
            total += found.byteCount;
            return std::move(found.bytes);
        case PasteboardData::Status::tooLarge:
            // The limit noted is the one in force for this read, which can be lower than the limit
            // for one representation.
            reading.omissions.append({ type, found.byteCount, limit });
            return std::nullopt;
        case PasteboardData::Status::absent:
            break;
        }
        return std::nullopt;
    };

    // A negative limit counts as zero. With 12 items and a limit of 10, ten are read and two are
    // counted as omitted.
    const std::size_t kept = std::min(items.size(), std::size_t(std::max(itemLimit, 0)));
    reading.omittedItemCount = items.size() - kept;
    for (std::size_t i = 0; i < kept; ++i) {
        const PasteboardReadItem& read = *items[i];
        PasteboardSnapshot::Item item;
        // The full list of types is kept, including those whose data is not read below.
        item.advertisedTypes = read.types();

        // Every supported text type on offer is read, and before the picture, so text has first
        // call on the allowance within an item.
        for (const QString& type : SupportedPasteboardType::textTypes) {
            if (!item.advertisedTypes.contains(type)) {
                continue;
            }
            if (std::optional<QByteArray> bytes = readLimited(read, type)) {
                item.data.insert(type, *bytes);
            }
        }

        // One picture format per item: the first in the order of imageTypes that is on offer. If
        // it proves too large or absent, no other format is tried in its place.
        const auto imageType = std::find_if(SupportedPasteboardType::imageTypes.cbegin(),
            SupportedPasteboardType::imageTypes.cend(),
            [&](const QString& type) { return item.advertisedTypes.contains(type); });
        if (imageType != SupportedPasteboardType::imageTypes.cend()) {
            if (std::optional<QByteArray> bytes = readLimited(read, *imageType)) {
                item.data.insert(*imageType, *bytes);
            }
        }

        // An item that gave no data is dropped, so the result can be empty even though items were
        // read; deliver then reports the copy as empty.
        if (!item.data.isEmpty()) {
            reading.items.append(item);
        }
    }
    return reading;
}

} // namespace plim
