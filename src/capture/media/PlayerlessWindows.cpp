/*
 * Keeps a short list of windows behind one mutex, with at most one entry per window, and answers a
 * lookup only when window and stamp both match.
 */
#include "capture/media/PlayerlessWindows.h"

#include <algorithm>

namespace plim {

bool PlayerlessWindows::isPlayerless(
    const AXUIElement& window, const std::optional<std::uint64_t>& stamp) const
{
    if (!stamp) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    return std::any_of(m_windows.begin(), m_windows.end(),
        [&](const auto& record) { return record.first == window && record.second == *stamp; });
}

void PlayerlessWindows::notePlayerless(const AXUIElement& window, std::uint64_t stamp)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_windows, [&](const auto& record) { return record.first == window; });
    m_windows.insert(m_windows.begin(), std::pair(window, stamp));
    // The window's earlier entry is already gone, so one insertion adds at most one and a single
    // removal restores the limit.
    if (m_windows.size() > capacity) {
        m_windows.pop_back();
    }
}

void PlayerlessWindows::forget(const AXUIElement& window)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_windows, [&](const auto& record) { return record.first == window; });
}

} // namespace plim
