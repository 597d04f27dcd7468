/*
 * Counts the passes held under a mutex; close() sets the flag, then waits until the count is zero.
 */
#include "search/JobGate.h"

namespace plim {

JobGate::Pass::~Pass()
{
    if (m_gate != nullptr) {
        m_gate->leave();
    }
}

JobGate::Pass JobGate::enter()
{
    std::lock_guard lock(m_mutex);
    // Relaxed is enough here, as m_mutex already orders this read with the store in close().
    if (m_closed.load(std::memory_order_relaxed)) {
        return Pass();
    }
    ++m_inside;
    return Pass(this);
}

void JobGate::close()
{
    std::unique_lock lock(m_mutex);
    m_closed.store(true, std::memory_order_release);
    m_allLeft.wait(lock, [this] { return m_inside == 0; });
}

void JobGate::leave()
{
    std::lock_guard lock(m_mutex);
    if (--m_inside == 0) {
        m_allLeft.notify_all();
    }
}

} // namespace plim
