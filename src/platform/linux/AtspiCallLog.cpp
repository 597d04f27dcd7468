#include "platform/linux/AtspiCallLog.h"

namespace plim {

void AtspiCallLog::append(AtspiCallRecord record)
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(record));
}

void AtspiCallLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

std::vector<AtspiCallRecord> AtspiCallLog::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<AtspiCallRecord> AtspiCallLog::callsOn(const QString& busName, const QString& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<AtspiCallRecord> found;
    for (const AtspiCallRecord& call : m_calls) {
        if (call.busName == busName && call.path == path) {
            found.push_back(call);
        }
    }
    return found;
}

} // namespace plim
