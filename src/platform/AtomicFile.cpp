#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

using Step = AtomicFileError::Step;

[[noreturn]] void fail(Step step, const QString& what, const QString& path, int error)
{
    throw AtomicFileError(step, error, QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(error)));
}

// O_EXCL and O_NOFOLLOW keep us from writing through anything another process put there.
int openExclusive(const QByteArray& path)
{
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Opens a fresh temporary file next to the target, so the final rename stays on one file system.
int createTemporary(const QString& folder, const QString& name, QByteArray& tempPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate = QStringLiteral("%1/.%2.tmp-%3")
                                      .arg(folder, name)
                                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        tempPath = QFile::encodeName(candidate);
        const int fd = openExclusive(tempPath);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            fail(Step::createTemporary, QStringLiteral("cannot create a temporary file in"), folder, errno);
        }
    }
    fail(Step::createTemporary, QStringLiteral("cannot create a temporary file in"), folder, EEXIST);
}

// Answers 0 or the errno of the failed write.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

// Makes the rename itself durable. Some file systems cannot sync a folder (EINVAL); the data is
// in place then all the same.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(Step::syncFolder, QStringLiteral("cannot open folder"), folder, errno);
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL) {
        fail(Step::syncFolder, QStringLiteral("cannot sync folder"), folder, error);
    }
}

// Fills the open temporary file, syncs it and renames it onto `target`; removes it on failure.
void finish(int fd, const QByteArray& tempPath, const QString& target, const QByteArray& bytes, mode_t mode)
{
    Step step = Step::write;
    QString what = QStringLiteral("cannot write");
    int error = writeAll(fd, bytes);
    // The umask may have taken bits away; the caller asked for exactly this mode.
    if (error == 0 && ::fchmod(fd, mode) != 0) {
        error = errno;
        what = QStringLiteral("cannot set the mode of");
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
        step = Step::sync;
        what = QStringLiteral("cannot sync");
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
        step = Step::sync;
        what = QStringLiteral("cannot close");
    }
    if (error == 0 && ::rename(tempPath.constData(), QFile::encodeName(target).constData()) != 0) {
        error = errno;
        step = Step::rename;
        what = QStringLiteral("cannot replace");
    }
    if (error != 0) {
        ::unlink(tempPath.constData());
        fail(step, what, target, error);
    }
    syncFolder(QFileInfo(target).absolutePath());
}

bool isDirectory(const QByteArray& path)
{
    struct stat info { };
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QFileInfo info(path);
    QByteArray tempPath;
    const int fd = createTemporary(info.absolutePath(), info.fileName(), tempPath);
    finish(fd, tempPath, info.absoluteFilePath(), bytes, mode);
}

void writeFileThroughTemporary(
    const QString& temporaryPath, const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QByteArray tempPath = QFile::encodeName(temporaryPath);
    const int fd = openExclusive(tempPath);
    if (fd < 0) {
        fail(Step::createTemporary, QStringLiteral("cannot create"), temporaryPath, errno);
    }
    finish(fd, tempPath, QFileInfo(path).absoluteFilePath(), bytes, mode);
}

void createFolders(const QString& path, mode_t mode)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray encoded = QFile::encodeName(clean);
    if (isDirectory(encoded)) {
        return;
    }
    const QString parent = QDir::cleanPath(clean + QStringLiteral("/.."));
    if (parent != clean) {
        createFolders(parent, mode);
    }
    if (::mkdir(encoded.constData(), 0700) != 0) {
        const int error = errno;
        // Someone else may have made it in the meantime; that one keeps its mode.
        if (error == EEXIST && isDirectory(encoded)) {
            return;
        }
        fail(Step::createFolder, QStringLiteral("cannot create the folder"), clean,
            error == EEXIST ? ENOTDIR : error);
    }
    // mkdir applies the umask; the mode asked for is the mode wanted.
    if (::chmod(encoded.constData(), mode) != 0) {
        fail(Step::createFolder, QStringLiteral("cannot set the mode of"), clean, errno);
    }
}

void createPrivateFolder(const QString& path)
{
    createFolders(path, 0700);
    const QString clean = QDir::cleanPath(path);
    // Looked at and changed through one descriptor that follows no link, so what is changed is
    // what was looked at.
    const int fd = ::open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail(Step::createFolder, QStringLiteral("cannot open the folder"), clean, errno == ELOOP ? ENOTDIR : errno);
    }
    struct stat info { };
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (info.st_uid != ::geteuid()) {
        error = EPERM;
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        error = errno;
    }
    ::close(fd);
    if (error == EPERM) {
        throw AtomicFileError(Step::createFolder, error,
            QStringLiteral("the folder %1 belongs to another user; not using it").arg(clean));
    }
    if (error != 0) {
        fail(Step::createFolder, QStringLiteral("cannot make private the folder"), clean, error);
    }
}

} // namespace plim
