#pragma once

#include "model/Error.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace plim {

// Thrown by writeFileAtomically when the new contents could not be put in place. The old file,
// if any, is then untouched and no temporary file is left behind.
class AtomicFileError : public Error {
public:
    using Error::Error;
};

// Replaces the file at `path` with `bytes` so that a reader (or the next launch after a crash)
// sees either the old contents or the new ones, never a mix. The new file gets exactly `mode`
// (e.g. 0600), whatever the umask says. A symbolic link at `path` is replaced, not followed.
// The folder must exist. Synchronous (it waits for the disk); callable from any thread.
void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode);

} // namespace plim
