/*
 * Plays folder change notices: `watch` files a callback under a fresh id, and `change`
 * synchronously calls those filed for exactly that folder string.
 */
#include "platform/sim/SimFolderEvents.h"

#include <vector>

namespace plim::sim {

ObserverToken SimFolderEvents::watch(const QString& folder, std::function<void()> onChange)
{
    if (unwatchable.contains(folder)) {
        return {};
    }
    ++m_started;
    const int id = m_nextID++;
    m_watches->emplace(id, Watch { folder, std::move(onChange) });
    // The token holds only a weak reference to the watches, so it can outlive this object; its
    // function then finds nothing to erase.
    return ObserverToken([watches = std::weak_ptr(m_watches), id] {
        if (auto live = watches.lock()) {
            live->erase(id);
        }
    });
}

void SimFolderEvents::change(const QString& folder)
{
    // A watcher may stop or start watches from its callback: call a snapshot of the ids.
    std::vector<int> ids;
    for (const auto& [id, watch] : *m_watches) {
        if (watch.folder == folder) {
            ids.push_back(id);
        }
    }
    for (int id : ids) {
        auto it = m_watches->find(id);
        if (it != m_watches->end()) {
            // Copied so that a callback ending its own watch does not destroy itself while
            // running.
            auto onChange = it->second.onChange;
            onChange();
        }
    }
}

std::size_t SimFolderEvents::liveWatches(const QString& folder) const
{
    std::size_t count = 0;
    for (const auto& entry : *m_watches) {
        count += entry.second.folder == folder ? 1 : 0;
    }
    return count;
}

} // namespace plim::sim
