#pragma once

#include "model/Error.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace plim {

// Thrown by writeFileAtomically when the new contents could not be put in place. The old file,
// if any, is then untouched and no temporary file is left behind. Also thrown by createFolders.
class AtomicFileError : public Error {
public:
    // Where the write stopped. After `syncFolder` the new file is in place, only perhaps not yet
    // durable.
    enum class Step { createFolder, createTemporary, write, sync, rename, syncFolder };

    AtomicFileError(Step step, int errorNumber, const QString& message)
        : Error(message)
        , m_step(step)
        , m_errorNumber(errorNumber)
    {
    }

    Step step() const { return m_step; }
    int errorNumber() const { return m_errorNumber; } // the errno of the failed call

private:
    Step m_step;
    int m_errorNumber;
};

// Replaces the file at `path` with `bytes` so that a reader (or the next launch after a crash)
// sees either the old contents or the new ones, never a mix. The new file gets exactly `mode`
// (e.g. 0600), whatever the umask says. A symbolic link at `path` is replaced, not followed.
// The folder must exist. Synchronous (it waits for the disk); callable from any thread.
void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode);

// The same protocol with a temporary file the caller names, for stores that stage their writes
// in a folder of their own (it must be on the file system of `path`). `temporaryPath` is created
// exclusively and never through a symbolic link: an existing file there fails the call at the
// step `createTemporary`. After the rename the folder of `path` is synced. Whatever fails, the
// temporary file is gone when the error leaves.
void writeFileThroughTemporary(
    const QString& temporaryPath, const QString& path, const QByteArray& bytes, mode_t mode);

// Creates the folder `path` and its missing parents with `mode` (exactly, whatever the umask);
// an existing folder is left as it is. Callable from several threads at once for the same path.
// Throws AtomicFileError (step `createFolder`).
void createFolders(const QString& path, mode_t mode);

// A folder for the user alone (the runtime folder): made as createFolders makes it, with mode
// 0700, and when it exists already, set to 0700 if it is not (an earlier version, or another
// program, may have left it open to others). A folder owned by another user, or a link or file in
// its place, is refused. Throws AtomicFileError (step `createFolder`).
void createPrivateFolder(const QString& path);

} // namespace plim
