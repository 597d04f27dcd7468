#pragma once

#include "platform/FolderEvents.h"

namespace plim {

// Folder watches over inotify, one descriptor per watch, read on the main thread's event loop.
// QFileSystemWatcher is not used: watching the file loses it once an editor renames a new copy
// over it or deletes and recreates it, and its folder signal does not report writes in place.
class InotifyFolderEvents final : public FolderEvents {
public:
    ObserverToken watch(const QString& folder, std::function<void()> onChange) override;
};

} // namespace plim
