/*
 * Answers questions about recent windows from a few small stores, which its methods keep in step
 * on the main queue. A new slider record displaces the window's older one and also withdraws what
 * was noted against that window: its pending or finished player scan and its playerless mark.
 * Lookups hand out copies or shared scans, so a scan can be ended elsewhere while the record of it
 * stays here.
 */
#include "capture/media/SliderMemory.h"

#include "platform/Scheduler.h"

#include <algorithm>

namespace plim {

namespace {

// In seconds. Both the throttle and recentPlayerScan use it, so a scan counts as recent for as
// long as a follow-up is held back.
constexpr double followUpInterval = 1.0;

} // namespace

SliderMemory::SliderMemory(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

const std::vector<RememberedSlider>& SliderMemory::records() const
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    return m_records;
}

std::optional<SliderMemory::RememberedMedia> SliderMemory::rememberedMedia(
    const AXUIElement& window, const Rect& windowFrame) const
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    const auto found = std::find_if(m_records.begin(), m_records.end(),
        [&](const RememberedSlider& record) { return record.window == window; });
    if (found == m_records.end()) {
        return std::nullopt;
    }
    // Compared exactly: any resize may have moved the player inside the window.
    if (found->windowFrame.size.width != windowFrame.size.width
        || found->windowFrame.size.height != windowFrame.size.height) {
        return std::nullopt;
    }
    // Only the position may differ by now. A window recorded at x 100 and now at 140 gives dx 40,
    // so a player recorded at x 120 is reported at 160; the record itself keeps its old frames,
    // since a copy is shifted.
    const double dx = windowFrame.minX() - found->windowFrame.minX();
    const double dy = windowFrame.minY() - found->windowFrame.minY();
    MediaObservation media = found->media;
    if (media.playerFrame) {
        media.playerFrame = media.playerFrame->offsetBy(dx, dy);
    }
    if (media.seekFrame) {
        media.seekFrame = media.seekFrame->offsetBy(dx, dy);
    }
    // The index is a position in the list as it stands now; a later remember() or forget() can
    // make it point at another record.
    return RememberedMedia { std::size_t(found - m_records.begin()), found->slider, std::move(media) };
}

bool SliderMemory::isVerified(const AXUIElement& slider) const
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    return std::any_of(m_records.begin(), m_records.end(),
        [&](const RememberedSlider& record) { return record.verified && record.slider == slider; });
}

void SliderMemory::remember(RememberedSlider record)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    std::erase_if(m_records, [&](const RememberedSlider& each) { return each.window == record.window; });
    if (m_playerScan && m_playerScan->first == record.window) {
        m_playerScan.reset();
    }
    m_playerless.forget(record.window);
    // The record is moved from here, so every use of its window has to come before this line.
    m_records.insert(m_records.begin(), std::move(record));
    if (m_records.size() > capacity) {
        m_records.pop_back();
    }
}

void SliderMemory::forget(std::size_t index)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (index < m_records.size()) {
        m_records.erase(m_records.begin() + std::ptrdiff_t(index));
    }
}

bool SliderMemory::throttleFollowUp(const AXUIElement& window, double now)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (m_lastMediaWindow && m_lastMediaWindow->first == window
        && now - m_lastMediaWindow->second < followUpInterval) {
        // A refused call leaves the stored time alone, so calls in quick succession can't hold the
        // window back for good: accepted at 10.0, refused at 10.9, accepted again at 11.0.
        return true;
    }
    m_lastMediaWindow = std::pair(window, now);
    return false;
}

std::shared_ptr<PlayerScan> SliderMemory::beginPlayerScan(const AXUIElement& window, double startedAt)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    auto scan = std::make_shared<PlayerScan>(startedAt);
    m_playerScan = std::pair(window, scan);
    return scan;
}

std::shared_ptr<const PlayerScan> SliderMemory::recentPlayerScan(const AXUIElement& window, double now) const
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (!m_playerScan || m_playerScan->first != window) {
        return nullptr;
    }
    const double age = now - m_playerScan->second->startedAt();
    // A `now` earlier than the scan's start gives a negative age and no scan.
    return age >= 0 && age < followUpInterval ? m_playerScan->second : nullptr;
}

} // namespace plim
