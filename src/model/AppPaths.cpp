#include "model/AppPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(u'/')) {
        path.append(u'/');
    }
    return path;
}

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw AppPathsError(what + QStringLiteral(" \"") + path + QStringLiteral("\": ")
        + QString::fromLocal8Bit(std::strerror(error)));
}

// The per-user data location as the XDG base directory rules define it: a relative value of the
// variable is invalid and ignored.
QString dataHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_DATA_HOME");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment)) {
        return QDir::cleanPath(fromEnvironment);
    }
    const QString home = QDir::homePath();
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        throw AppPathsError(QStringLiteral("No home folder to keep the data in"));
    }
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

bool isDirectory(const QByteArray& path, struct stat& info)
{
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `path` and its missing parents; new folders are private to the user. An existing
// folder is fine.
void makeFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    if (isDirectory(encoded, info)) {
        return;
    }
    const QString parent = QDir::cleanPath(path + QStringLiteral("/.."));
    if (parent != path) {
        makeFolder(parent);
    }
    if (::mkdir(encoded.constData(), 0700) != 0) {
        const int error = errno;
        // Someone else may have made it in the meantime.
        if (error != EEXIST || !isDirectory(encoded, info)) {
            fail(QStringLiteral("Cannot create the folder"), path, error == EEXIST ? ENOTDIR : error);
        }
    }
}

void makePrivate(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info { };
    if (::stat(encoded.constData(), &info) != 0) {
        fail(QStringLiteral("Cannot read the folder"), path, errno);
    }
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
        if (::chmod(encoded.constData(), 0700) != 0) {
            fail(QStringLiteral("Cannot restrict the permissions of"), path, errno);
        }
    }
}

} // namespace

AppPaths::AppPaths(const QString& rootPath)
    : root(withTrailingSlash(QDir(rootPath).absolutePath()))
{
}

AppPaths AppPaths::makeDefault()
{
    const QString base = dataHome();
    makeFolder(base);
    const QString rootPath = base + QStringLiteral("/Plim");
    makeFolder(rootPath);
    makePrivate(rootPath);
    return AppPaths(rootPath);
}

QString AppPaths::database() const
{
    return root + QStringLiteral("plim.sqlite");
}

QString AppPaths::media() const
{
    return root + QStringLiteral("media/");
}

QString AppPaths::cache() const
{
    return root + QStringLiteral("cache/");
}

QString AppPaths::pdfCache() const
{
    return cache() + QStringLiteral("pdf/");
}

QString AppPaths::logs() const
{
    return root + QStringLiteral("logs/");
}

} // namespace plim
