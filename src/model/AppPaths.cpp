#include "model/AppPaths.h"

#include <QDir>
#include <QFile>

#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The user's account: who may own the data, and the group of their own that
// distributions following the user-private-group scheme give everyone (named after the user,
// with no other members), which may write where the user alone may.
struct Account {
    uid_t uid = ::geteuid();
    QByteArray name;
    gid_t primaryGroup = ::getegid();
};

Account currentAccount()
{
    Account account;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    struct passwd entry { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(account.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        account.name = QByteArray(found->pw_name);
        account.primaryGroup = found->pw_gid;
    }
    return account;
}

bool isPrivateGroup(const Account& account, gid_t gid)
{
    if (gid != account.primaryGroup || account.name.isEmpty()) {
        return false;
    }
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    struct group entry { };
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || account.name != QByteArray(found->gr_name)) {
        return false;
    }
    for (char** member = found->gr_mem; member && *member; ++member) {
        if (account.name != QByteArray(*member)) {
            return false;
        }
    }
    return true;
}

// Whether users other than this one may add, rename or remove the folder's entries.
bool othersMayWrite(const Account& account, const struct stat& info)
{
    return (info.st_mode & S_IWOTH) != 0
        || ((info.st_mode & S_IWGRP) != 0 && !isPrivateGroup(account, info.st_gid));
}

QString quoted(const QString& path)
{
    return u'"' + path + u'"';
}

// Tells the user, in the storage alert, which folder is wrong and why.
[[noreturn]] void refuse(const QString& problem, const QString& folder)
{
    throw AppPathsError(problem.arg(folder)
        + QStringLiteral(
            " Plim keeps your clipboard history there, so it must be yours and private to you."));
}

// The history must not land where others can read or swap it. The folders that hold the root,
// up to the home folder, must belong to the user; outside the home folder (a data location
// set elsewhere), root may own them too. None of them may let others change its entries, unless
// it is sticky (as /tmp is): others can then add their own entries but not move the user's.
// Checked by the folders' real places, so a link cannot lead the history somewhere else, and
// by the path as written, so a link cannot be replaced.
class FolderChain {
public:
    FolderChain()
        : m_home(QDir::cleanPath(QDir::homePath()))
        , m_realHome(realPath(m_home).value_or(m_home))
    {
    }

    // `path` is absolute and clean.
    void checkParentsOf(const QString& path, const QString& home)
    {
        if (path == QStringLiteral("/")) {
            return;
        }
        QString folder = parentOf(path);
        const bool insideHome = isInside(folder, home);
        while (true) {
            if (!m_checked.contains(folder)) {
                m_checked.insert(folder);
                checkParent(folder, insideHome);
            }
            if ((insideHome && folder == home) || folder == QStringLiteral("/")) {
                return; // what holds the home folder is the system's business
            }
            folder = parentOf(folder);
        }
    }

    const QString& home() const { return m_home; }
    const QString& realHome() const { return m_realHome; }

    static std::optional<QString> realPath(const QString& path)
    {
        char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
        if (!resolved) {
            return std::nullopt;
        }
        const QString result = QFile::decodeName(resolved);
        std::free(resolved);
        return result;
    }

private:
    static QString parentOf(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        return slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }

    static bool isInside(const QString& path, const QString& folder)
    {
        return path == folder || path.startsWith(folder == QStringLiteral("/") ? folder : folder + u'/');
    }

    void checkParent(const QString& folder, bool insideHome)
    {
        struct stat info { };
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
            fail(QStringLiteral("Cannot read the folder"), folder, errno);
        }
        const bool ownerTrusted = info.st_uid == m_account.uid || (!insideHome && info.st_uid == 0);
        if (!ownerTrusted) {
            refuse(QStringLiteral("The folder %1 belongs to another user."), quoted(folder));
        }
        if (othersMayWrite(m_account, info) && (info.st_mode & S_ISVTX) == 0) {
            refuse(QStringLiteral("Other users can change the folder %1."), quoted(folder));
        }
    }

    Account m_account = currentAccount();
    QString m_home;
    QString m_realHome;
    QSet<QString> m_checked;
};

// Refuses a root (or what a link there leads to) that is not the user's or that others may
// change, and any unsafe folder above it; an otherwise sound root that others may read is made
// private.
void makeSafe(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const std::optional<QString> real = FolderChain::realPath(path);
    if (!real) {
        fail(QStringLiteral("Cannot read the folder"), path, errno);
    }
    const QString shown
        = *real == path ? quoted(path) : quoted(path) + QStringLiteral(" (a link to ") + quoted(*real) + u')';
    struct stat info { };
    if (::stat(encoded.constData(), &info) != 0) {
        fail(QStringLiteral("Cannot read the folder"), path, errno);
    }
    const Account account = currentAccount();
    if (info.st_uid != account.uid) {
        refuse(QStringLiteral("The data folder %1 belongs to another user."), shown);
    }
    if (othersMayWrite(account, info)) {
        refuse(QStringLiteral("Other users can change the data folder %1."), shown);
    }

    FolderChain chain;
    chain.checkParentsOf(path, chain.home());
    chain.checkParentsOf(*real, chain.realHome());

    if ((info.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0) {
        fail(QStringLiteral("Cannot restrict the permissions of"), path, errno);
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
    makeSafe(rootPath);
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
