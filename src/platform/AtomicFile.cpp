#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw AtomicFileError(QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(error)));
}

// Opens a fresh temporary file next to the target, so the final rename stays on one file system.
// O_EXCL and O_NOFOLLOW keep us from writing through anything another process put there.
int createTemporary(const QString& folder, const QString& name, mode_t mode, QByteArray& tempPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate = QStringLiteral("%1/.%2.tmp-%3")
                                      .arg(folder, name)
                                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        tempPath = QFile::encodeName(candidate);
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            fail(QStringLiteral("cannot create a temporary file in"), folder, errno);
        }
    }
    fail(QStringLiteral("cannot create a temporary file in"), folder, EEXIST);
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
        fail(QStringLiteral("cannot open folder"), folder, errno);
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL) {
        fail(QStringLiteral("cannot sync folder"), folder, error);
    }
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString target = info.absoluteFilePath();
    QByteArray tempPath;
    const int fd = createTemporary(folder, info.fileName(), mode, tempPath);

    QString what = QStringLiteral("cannot write");
    int error = writeAll(fd, bytes);
    // The umask may have taken bits away; the caller asked for exactly this mode.
    if (error == 0 && ::fchmod(fd, mode) != 0) {
        error = errno;
        what = QStringLiteral("cannot set the mode of");
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
        what = QStringLiteral("cannot sync");
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
        what = QStringLiteral("cannot close");
    }
    if (error == 0 && ::rename(tempPath.constData(), QFile::encodeName(target).constData()) != 0) {
        error = errno;
        what = QStringLiteral("cannot replace");
    }
    if (error != 0) {
        ::unlink(tempPath.constData());
        fail(what, target, error);
    }
    syncFolder(folder);
}

} // namespace plim
