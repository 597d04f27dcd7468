#pragma once

#include "platform/FolderEvents.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace plim::sim {

// Folder watches without a file system: a test says when a folder changed (`change`), and the
// watchers of that folder are called at once, on the test's thread. Folders named in
// `unwatchable` refuse to be watched.
class SimFolderEvents final : public FolderEvents {
public:
    SimFolderEvents() = default;
    SimFolderEvents(const SimFolderEvents&) = delete;
    SimFolderEvents& operator=(const SimFolderEvents&) = delete;

    ObserverToken watch(const QString& folder, std::function<void()> onChange) override;

    // Calls every live watcher of `folder`.
    void change(const QString& folder);

    // Watches started so far, live or not (a restart counts again).
    std::size_t watchesStarted() const { return m_started; }
    // Live watches of `folder`.
    std::size_t liveWatches(const QString& folder) const;

    std::set<QString> unwatchable;

private:
    struct Watch {
        QString folder;
        std::function<void()> onChange;
    };
    std::shared_ptr<std::map<int, Watch>> m_watches = std::make_shared<std::map<int, Watch>>();
    int m_nextID = 1;
    std::size_t m_started = 0;
};

} // namespace plim::sim
