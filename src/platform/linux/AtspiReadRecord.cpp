#include "platform/linux/AtspiReadRecord.h"

namespace plim {

std::optional<AtspiObject> AtspiReadRecord::object(const AtspiWire::ObjectPath& path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_objects.find(path);
    if (found == m_objects.end()) {
        return std::nullopt;
    }
    return found->second;
}

void AtspiReadRecord::keep(const AtspiObject& object)
{
    const AtspiWire::ObjectPath path { object.busName(), object.path() };
    if (object.ranOutOfTime()) {
        forget(path);
        return;
    }
    // The copy kept must not point back at the record: it would keep the record alive for ever.
    AtspiObject kept = object;
    kept.leaveRecord();
    std::lock_guard lock(m_mutex);
    m_objects.insert_or_assign(path, std::move(kept));
}

void AtspiReadRecord::forget(const AtspiWire::ObjectPath& path)
{
    std::lock_guard lock(m_mutex);
    m_objects.erase(path);
}

std::size_t AtspiReadRecord::size() const
{
    std::lock_guard lock(m_mutex);
    return m_objects.size();
}

} // namespace plim
