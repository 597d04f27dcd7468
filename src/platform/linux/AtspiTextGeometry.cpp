#include "platform/linux/AtspiTextGeometry.h"

#include <algorithm>

namespace plim {

std::optional<AtspiTextGeometry::Kept> AtspiTextGeometry::find(
    const AtspiWire::ObjectPath& object, Clock::time_point now) const
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(
        m_texts.begin(), m_texts.end(), [&](const auto& entry) { return entry.first == object; });
    if (found == m_texts.end() || now - found->second.measuredAt >= lifetime) {
        return std::nullopt;
    }
    return found->second;
}

void AtspiTextGeometry::keep(const AtspiWire::ObjectPath& object, Kept kept)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(
        m_texts.begin(), m_texts.end(), [&](const auto& entry) { return entry.first == object; });
    if (found != m_texts.end()) {
        m_texts.erase(found);
    }
    m_texts.emplace_front(object, std::move(kept));
    if (m_texts.size() > capacity) {
        m_texts.pop_back();
    }
}

void AtspiTextGeometry::forget(const AtspiWire::ObjectPath& object)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(
        m_texts.begin(), m_texts.end(), [&](const auto& entry) { return entry.first == object; });
    if (found != m_texts.end()) {
        m_texts.erase(found);
    }
}

std::size_t AtspiTextGeometry::size() const
{
    std::lock_guard lock(m_mutex);
    return m_texts.size();
}

} // namespace plim
