/*
 * Holds one lazily made record under a mutex until it is closed or handed to a successor, after
 * which it gives out null.
 */
#include "platform/AXReadMemo.h"

namespace plim {

void AXReadMemo::close()
{
    // Declared outside the locked block so that a last reference is released after the mutex is
    // unlocked.
    std::shared_ptr<void> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped = std::move(m_record);
    }
}

std::shared_ptr<AXReadMemo> AXReadMemo::handOver()
{
    auto next = std::make_shared<AXReadMemo>();
    std::lock_guard lock(m_mutex);
    m_closed = true;
    next->m_record = std::move(m_record);
    return next;
}

bool AXReadMemo::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

std::shared_ptr<void> AXReadMemo::record(const std::function<std::shared_ptr<void>()>& make)
{
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return nullptr;
    }
    if (!m_record) {
        m_record = make();
    }
    return m_record;
}

} // namespace plim
