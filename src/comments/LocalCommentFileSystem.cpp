/*
 * Carries out the comment store's file operations with POSIX calls and reports failures as
 * CommentFileError. Reading and copying share one path: readRegularFile opens the file, readAll
 * checks, reads and closes it, and a copy then goes out through writeFile. Looking at entries and
 * removing them does not follow a symbolic link at the end of the path, whereas makeFolders
 * accepts a link to a folder as that folder.
 */
#include "comments/LocalCommentFileSystem.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

// Takes the error number as a value, because building the message could change errno; the same
// number goes into the text and the exception.
[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw CommentFileError(QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(error)), error);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Follows links, unlike entryKind. A path that cannot be examined counts as no folder.
bool isFolder(const QString& path)
{
    struct stat info { };
    return ::stat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads a regular file opened as `fd` to its end, then closes it; a file beyond `limit` bytes
// (none: any size) fails with EFBIG.
QByteArray readAll(int fd, const QString& path, std::optional<qint64> limit)
{
    struct stat info { };
    int error = 0;
    // Asks the open descriptor and not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
    } else if (limit && info.st_size > *limit) {
        error = EFBIG;
    }
    if (error != 0) {
        ::close(fd);
        fail(QStringLiteral("Cannot read"), path, error);
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the call before any byte arrived; the read is simply tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            // Saved first, since close may overwrite errno.
            const int error = errno;
            ::close(fd);
            fail(QStringLiteral("Cannot read"), path, error);
        }
        if (count == 0) {
            break;
        }
        // The file may grow while it is read.
        if (limit && bytes.size() + count > *limit) {
            ::close(fd);
            fail(QStringLiteral("Cannot read"), path, EFBIG);
        }
        bytes.append(buffer, qsizetype(count));
    }
    ::close(fd);
    return bytes;
}

// Opening with O_NONBLOCK keeps a pipe put in a file's place from blocking the main thread;
// readAll then refuses anything but a regular file.
QByteArray readRegularFile(const QString& path, int extraFlags, std::optional<qint64> limit)
{
    // O_CLOEXEC keeps the descriptor from being inherited by a program started meanwhile;
    // `extraFlags` lets copyFile add O_NOFOLLOW.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
    if (fd < 0) {
        fail(QStringLiteral("Cannot open"), path, errno);
    }
    return readAll(fd, path, limit);
}

// Removes depth first, because rmdir takes only empty folders. With lstat a link is unlinked
// itself and its target stays untouched. The first failure ends the removal and leaves the
// remaining entries in place.
void removeTree(const QString& path)
{
    struct stat info { };
    if (::lstat(encoded(path).constData(), &info) != 0) {
        fail(QStringLiteral("Cannot look at"), path, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(encoded(path).constData()) != 0) {
            fail(QStringLiteral("Cannot remove"), path, errno);
        }
        return;
    }
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    DIR* folder = ::opendir(encoded(path).constData());
    if (folder == nullptr) {
        fail(QStringLiteral("Cannot list"), path, errno);
    }
    // The names are collected and the folder closed before anything is removed, so the listing
    // does not change while it is read and no descriptor stays open during the recursion.
    QStringList names;
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..") {
            names.append(name);
        }
    }
    ::closedir(folder);
    for (const QString& name : names) {
        removeTree(prefix + name);
    }
    if (::rmdir(encoded(path).constData()) != 0) {
        fail(QStringLiteral("Cannot remove"), path, errno);
    }
}

} // namespace

// A link is reported as a link even if its target is gone, so it still counts as occupying its
// name. Any failure of lstat, not just a missing entry, gives `none`.
FileEntryKind LocalCommentFileSystem::entryKind(const QString& path)
{
    struct stat info { };
    if (::lstat(encoded(path).constData(), &info) != 0) {
        return FileEntryKind::none;
    }
    if (S_ISREG(info.st_mode)) {
        return FileEntryKind::file;
    }
    if (S_ISDIR(info.st_mode)) {
        return FileEntryKind::folder;
    }
    if (S_ISLNK(info.st_mode)) {
        return FileEntryKind::symbolicLink;
    }
    return FileEntryKind::other;
}

// Climbs to the nearest existing folder and makes the missing ones on the way back: for /a/b/c
// with only /a present, b is made first and then c.
void LocalCommentFileSystem::makeFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (isFolder(clean)) {
        return;
    }
    const QString parent = QDir::cleanPath(clean + QStringLiteral("/.."));
    // Ends the climb at a path that is its own parent.
    if (parent != clean) {
        makeFolders(parent);
    }
    if (::mkdir(encoded(clean).constData(), 0700) != 0) {
        const int error = errno;
        // Someone may have made it in the meantime.
        if (error != EEXIST || !isFolder(clean)) {
            // mkdir says EEXIST whatever is in the way; when that is no folder, ENOTDIR names the
            // problem better.
            fail(QStringLiteral("Cannot create the folder"), clean, error == EEXIST ? ENOTDIR : error);
        }
    }
}

// mkdir tests and claims the name in one step, so only one of two competing callers gets true.
// False means that something, of whatever kind, has the name. The parent must already exist.
bool LocalCommentFileSystem::makeFolderExclusively(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (::mkdir(encoded(clean).constData(), 0700) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    fail(QStringLiteral("Cannot create the folder"), clean, errno);
}

// Hidden entries are included, and the order is whatever readdir delivers.
QStringList LocalCommentFileSystem::folderEntries(const QString& path)
{
    DIR* folder = ::opendir(encoded(path).constData());
    if (folder == nullptr) {
        fail(QStringLiteral("Cannot list"), path, errno);
    }
    QStringList names;
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..") {
            names.append(name);
        }
    }
    ::closedir(folder);
    return names;
}

QByteArray LocalCommentFileSystem::readFile(const QString& path)
{
    return readRegularFile(path, 0, largestReadableFile);
}

void LocalCommentFileSystem::writeFile(const QString& path, const QByteArray& bytes)
{
    try {
        writeFileAtomically(path, bytes, 0600);
    } catch (const AtomicFileError& error) {
        // Only the message is carried over; the code is 0, so callers cannot tell write failures
        // apart by number.
        throw CommentFileError(error.message(), 0);
    }
}

void LocalCommentFileSystem::copyFile(const QString& source, const QString& destination)
{
    // A link in the source's place could point anywhere on the disk; it is not copied.
    // Pictures are copied whole, whatever their size.
    writeFile(destination, readRegularFile(source, O_NOFOLLOW, std::nullopt));
}

void LocalCommentFileSystem::removeFile(const QString& path)
{
    // Systems differ in the error unlink gives for a folder, so that case is settled first. A
    // missing path gets past this test and fails in unlink.
    if (entryKind(path) == FileEntryKind::folder) {
        fail(QStringLiteral("Cannot remove"), path, EISDIR);
    }
    if (::unlink(encoded(path).constData()) != 0) {
        fail(QStringLiteral("Cannot remove"), path, errno);
    }
}

void LocalCommentFileSystem::removeFolderTree(const QString& path)
{
    // cleanPath drops a trailing slash, with which lstat would follow a link to the folder behind
    // it instead of seeing the link.
    removeTree(QDir::cleanPath(path));
}

} // namespace plim
