#pragma once

#include "platform/ObserverToken.h"

#include <QString>

#include <functional>

namespace plim {

// Changes of the files in one folder, for code that must notice another program editing a file
// it also writes. Editors and agents save in different ways (write in place, write a temporary
// file and rename it over the old one, delete and create anew), so the folder is watched rather
// than the file: every one of those shows as a change in the folder.
// Main thread.
class FolderEvents {
public:
    virtual ~FolderEvents() = default;

    // Calls `onChange` on the main thread, on a later turn, after a file directly inside
    // `folder` was created, written, renamed in or out, had its attributes changed or was
    // removed. One call may stand for several changes; it carries no detail, so the caller reads
    // what it cares about. An inactive token when the folder cannot be watched (missing, not a
    // folder, no resources); destroying the token stops the calls.
    virtual ObserverToken watch(const QString& folder, std::function<void()> onChange) = 0;
};

} // namespace plim
