#pragma once

#include "model/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plim {

// A file operation of the comment store that failed: the operation, the path and the system's
// reason. `code` is the errno value when there is one (0 otherwise).
class CommentFileError : public Error {
public:
    CommentFileError(const QString& message, int code)
        : Error(message)
        , m_code(code)
    {
    }

    int code() const { return m_code; }

private:
    int m_code;
};

// What a path names, looked at without following a symbolic link in its last component.
enum class FileEntryKind {
    none,
    file, // a regular file
    folder,
    symbolicLink,
    other, // a device, pipe or socket
};

// Every file operation of the comment store goes through this interface, so tests can make any
// step fail. Paths are absolute local paths. Synchronous; the store calls it on the main thread.
// Each operation throws CommentFileError when it fails and then has changed nothing (a tree
// removal may have removed part of the tree).
class CommentFileSystem {
public:
    // A session's files take kilobytes; reading one of gigabytes on the main thread would freeze
    // the program or end it.
    static constexpr qint64 largestReadableFile = 8 * 1024 * 1024;

    virtual ~CommentFileSystem() = default;

    // Never fails: an entry that cannot be looked at counts as none.
    virtual FileEntryKind entryKind(const QString& path) = 0;

    // Creates the folder and its missing parents, each new one private to the user (0700).
    // An existing folder, or a link to one, is fine.
    virtual void makeFolders(const QString& path) = 0;

    // Creates exactly this folder (0700) in its existing parent. False, with nothing changed,
    // when anything of that name exists, so two writers never share a folder.
    virtual bool makeFolderExclusively(const QString& path) = 0;

    // The names in a folder, without "." and "..", in no particular order.
    virtual QStringList folderEntries(const QString& path) = 0;

    // The bytes of a regular file (a link to one is followed). Fails with ENOENT when nothing is
    // there, EINVAL or EISDIR for anything but a regular file, and EFBIG, without reading it, for
    // a file larger than `largestReadableFile`.
    virtual QByteArray readFile(const QString& path) = 0;

    // Replaces the file atomically (written aside in the same folder, then renamed into place),
    // private to the user (0600). A link at `path` is replaced, not followed. The folder must exist.
    virtual void writeFile(const QString& path, const QByteArray& bytes) = 0;

    // Copies a regular file that is not a link, atomically as `writeFile` does.
    virtual void copyFile(const QString& source, const QString& destination) = 0;

    // Removes a file or link (never a folder). Fails with ENOENT when nothing is there.
    virtual void removeFile(const QString& path) = 0;

    // Removes a folder with everything in it; links inside are removed, not followed.
    virtual void removeFolderTree(const QString& path) = 0;
};

} // namespace plim
