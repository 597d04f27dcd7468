/*
 * Keeps one optional entry, without a lock, that fill replaces, updatePoint re-stamps in place and
 * empty clears, all on the main queue.
 */
#include "capture/targeting/AimCache.h"

#include "platform/Scheduler.h"

namespace plim {

AimCache::AimCache(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

// Refers to the live member: a later fill, updatePoint or empty shows through it, so copy what
// must outlast them.
const std::optional<AimCache::Entry>& AimCache::lastAim() const
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    return m_lastAim;
}

void AimCache::fill(Entry entry)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    m_lastAim = std::move(entry);
}

void AimCache::updatePoint(Point point, double at, std::shared_ptr<AXReadMemo> told)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    if (m_lastAim) {
        m_lastAim->point = point;
        m_lastAim->foundAt = at;
        // A null `told` also replaces the earlier memo, which would otherwise be paired with the
        // new `readAt`.
        m_lastAim->told = std::move(told);
        m_lastAim->readAt = at;
    }
}

void AimCache::empty()
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    m_lastAim.reset();
}

} // namespace plim
