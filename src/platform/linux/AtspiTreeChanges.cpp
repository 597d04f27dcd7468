/*
 * Counts reported tree changes per bus name under a lock, so that two equal stamps mean none was
 * counted between them.
 */
#include "platform/linux/AtspiTreeChanges.h"

namespace plim {

void AtspiTreeChanges::startListening()
{
    m_listening.store(true, std::memory_order_release);
}

std::optional<std::uint64_t> AtspiTreeChanges::stamp(const QString& busName) const
{
    if (!m_listening.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    // An application not heard from yet stands at 0.
    return m_counts.value(busName, 0);
}

void AtspiTreeChanges::changed(const QString& busName)
{
    std::lock_guard lock(m_mutex);
    ++m_counts[busName];
}

} // namespace plim
