#include "clipboard/PasteboardMonitor.h"

#include "clipboard/SupportedPasteboardType.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "security/ExcludedApps.h"
#include "security/PasteboardPrivacyMarkers.h"

#include <algorithm>
#include <iterator>

namespace plim {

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
{
}

PasteboardMonitor::~PasteboardMonitor()
{
    stop();
}

void PasteboardMonitor::start()
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (m_timer) {
        return;
    }
    m_lastChangeCount = m_pasteboard.changeCount();
    // The timer is cancelled and the observation detached before the monitor goes, so no tick
    // outlives it.
    m_timer = m_scheduler.main().repeat(m_pollInterval, m_pollInterval * 0.25, [this] { poll(); });
    if (m_pasteboard.announcesChanges()) {
        m_announcements = m_pasteboard.observeChanges([this] { poll(); });
    }
}

void PasteboardMonitor::stop()
{
    m_announcements.reset();
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
}

void PasteboardMonitor::markSelfWrite(std::int64_t changeCount)
{
    m_selfWriteChangeCounts.insert(changeCount);
    if (m_selfWriteChangeCounts.size() > maxSelfWriteChangeCounts) {
        m_selfWriteChangeCounts.erase(m_selfWriteChangeCounts.begin(),
            std::prev(m_selfWriteChangeCounts.end(), std::ptrdiff_t(keptSelfWriteChangeCounts)));
    }
}

void PasteboardMonitor::skip(SkipReason reason)
{
    m_log.debug(QStringLiteral("Pasteboard change skipped: %1").arg(toRaw(reason)));
    if (m_onSkip) {
        m_onSkip(reason);
    }
}

void PasteboardMonitor::poll()
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    const std::int64_t changeCount = m_pasteboard.changeCount();
    if (changeCount == m_lastChangeCount) {
        return;
    }
    m_lastChangeCount = changeCount;

    if (m_selfWriteChangeCounts.erase(changeCount) > 0) {
        skip(SkipReason::selfWrite);
        return;
    }
    if (m_isPaused) {
        skip(SkipReason::paused);
        return;
    }
    const QStringList types = m_pasteboard.types();
    if (types.contains(PasteboardPrivacyMarkers::selfWrite())) {
        skip(SkipReason::selfWrite);
        return;
    }
    const auto readData = [this](const QString& type) -> std::optional<QByteArray> {
        for (const auto& item : m_pasteboard.items()) {
            if (item->types().contains(type)) {
                return item->data(type);
            }
        }
        return std::nullopt;
    };
    if (PasteboardPrivacyMarkers::containsMarker(types, readData)) {
        skip(SkipReason::privacyMarker);
        return;
    }
    const std::optional<RunningApplication> frontmost = m_workspace.frontmostApplication();
    if (m_excludedApps.isExcluded(frontmost ? frontmost->bundleIdentifier : std::nullopt)) {
        skip(SkipReason::excludedApp);
        return;
    }
    std::optional<PasteboardSnapshot> snapshot = readSnapshot(changeCount, frontmost);
    if (!snapshot) {
        skip(SkipReason::empty);
        return;
    }
    if (m_onCapture) {
        m_onCapture(*snapshot);
    }
}

std::optional<PasteboardSnapshot> PasteboardMonitor::readSnapshot(
    std::int64_t changeCount, const std::optional<RunningApplication>& frontmost)
{
    const auto items = m_pasteboard.items();
    if (items.empty()) {
        return std::nullopt;
    }
    const auto fits = [this](const QByteArray& bytes, std::int64_t total) {
        return bytes.size() <= m_maxRepresentationBytes && total + bytes.size() <= m_maxSnapshotBytes;
    };

    PasteboardSnapshot snapshot;
    std::int64_t total = 0;
    const std::size_t kept = std::min(items.size(), std::size_t(maxItems));
    for (std::size_t i = 0; i < kept; ++i) {
        const PasteboardReadItem& read = *items[i];
        PasteboardSnapshot::Item item;
        item.advertisedTypes = read.types();

        for (const QString& type : SupportedPasteboardType::textTypes) {
            if (!item.advertisedTypes.contains(type)) {
                continue;
            }
            const std::optional<QByteArray> bytes = read.data(type);
            if (bytes && fits(*bytes, total)) {
                item.data.insert(type, *bytes);
                total += bytes->size();
            }
        }

        const auto imageType = std::find_if(SupportedPasteboardType::imageTypes.cbegin(),
            SupportedPasteboardType::imageTypes.cend(),
            [&](const QString& type) { return item.advertisedTypes.contains(type); });
        if (imageType != SupportedPasteboardType::imageTypes.cend()) {
            if (const std::optional<QByteArray> bytes = read.data(*imageType)) {
                if (!fits(*bytes, total)) {
                    if (m_onSkip) {
                        m_onSkip(SkipReason::tooLarge);
                    }
                } else {
                    item.data.insert(*imageType, *bytes);
                    total += bytes->size();
                }
            }
        }

        if (!item.data.isEmpty()) {
            snapshot.items.append(item);
        }
    }
    if (snapshot.items.isEmpty()) {
        return std::nullopt;
    }
    snapshot.changeCount = changeCount;
    snapshot.frontmostBundleID = frontmost ? frontmost->bundleIdentifier : std::nullopt;
    snapshot.frontmostAppName = frontmost ? frontmost->localizedName : std::nullopt;
    snapshot.capturedAt = m_clock.now();
    return snapshot;
}

} // namespace plim
