/*
 * Keeps versions side by side under one prefix and switches between them by renaming links. A
 * caller gets the object from forProgram, which vets the prefix, fills the folder from
 * makeStagingFolder and passes it to install. There the folder is renamed to its version name,
 * `current` is pointed at it, the launcher at `current`, and older versions go last, so a link is
 * switched only once its target exists. The object holds just the prefix and the running version's
 * folder, set at construction; the rest is read from disk on each call.
 */
#include "platform/linux/VersionedInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

const QString programName = QStringLiteral("plim");
const QString libraryFolder = QStringLiteral("/lib/plim");
const QString stagingPrefix = QStringLiteral(".staging-");
const QString asidePrefix = QStringLiteral(".removing-");

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The user's own folder that others cannot write to (a link is not followed).
bool isOwnPrivateFolder(const QString& path)
{
    struct stat status { };
    if (::lstat(encoded(path).constData(), &status) != 0) {
        return false;
    }
    // Mode 0755 passes; 0775 fails on the group write bit, even if the group has no other member.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Flushes the folder's entries, so that a rename or new link in it survives a power loss. Errors
// are ignored, as the change itself has already been made.
void syncFolder(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Points `link` at `target` by making a new link beside it and renaming it over the old name.
bool replaceWithLink(const QString& link, const QString& target)
{
    // For P/bin/plim the temporary name is P/bin/.plim.new. It lies in the same folder so that the
    // rename stays within one file system, and a leftover of that name is unlinked first because
    // symlink fails on an existing one.
    const QString fresh = QFileInfo(link).path() + QStringLiteral("/.") + QFileInfo(link).fileName()
        + QStringLiteral(".new");
    ::unlink(encoded(fresh).constData());
    if (::symlink(encoded(target).constData(), encoded(fresh).constData()) != 0) {
        return false;
    }
    // rename replaces the old entry in one step, be it a link or a plain file, without following
    // it, so the name is never missing.
    if (::rename(encoded(fresh).constData(), encoded(link).constData()) != 0) {
        ::unlink(encoded(fresh).constData());
        return false;
    }
    syncFolder(QFileInfo(link).path());
    return true;
}

// What a link says, as written; empty when the path is not a link.
QString linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(encoded(path).constData(), buffer, sizeof buffer);
    // readlink adds no terminating null, so the length must be passed along.
    return length > 0 ? QFile::decodeName(QByteArray(buffer, length)) : QString();
}

} // namespace

VersionedInstall::VersionedInstall(QString prefix, const QString& runningProgram)
    : m_prefix(std::move(prefix))
{
    // Compared as the system resolves them: the program may have been started through the links.
    const QString program = runningProgram.isEmpty() ? QString() : QFileInfo(runningProgram).canonicalFilePath();
    const QString versions = QFileInfo(m_prefix + libraryFolder + QStringLiteral("/versions")).canonicalFilePath();
    // The added slash keeps a sibling such as "versions-old" from matching.
    if (!program.isEmpty() && !versions.isEmpty() && program.startsWith(versions + u'/')) {
        // For …/versions/1.2.0-abc/bin/plim the rest is "1.2.0-abc/bin/plim", and its first
        // section names the folder.
        m_runningFolder = versions + u'/' + program.mid(versions.size() + 1).section(u'/', 0, 0);
    }
}

std::optional<VersionedInstall> VersionedInstall::forProgram(const QString& programPath, const QString& home)
{
    const QFileInfo program(programPath);
    if (program.fileName() != programName || QFileInfo(program.path()).fileName() != QStringLiteral("bin")) {
        return std::nullopt;
    }
    QString prefix = QFileInfo(program.path()).path();
    // Inside a version folder: P/lib/plim/versions/<v>.
    const QString versions = QFileInfo(prefix).path();
    // From P/lib/plim/versions/v/bin/plim the prefix is at first P/lib/plim/versions/v. Going up
    // two folders gives P/lib/plim, and chopping "/lib/plim" leaves P.
    if (QFileInfo(versions).fileName() == QStringLiteral("versions")
        && QFileInfo(versions).path().endsWith(libraryFolder)) {
        prefix = QFileInfo(versions).path().chopped(libraryFolder.size());
    }
    const QString cleanHome = QDir::cleanPath(home);
    // The slash in the comparison keeps a home of /home/u from taking in /home/u2.
    if (cleanHome.isEmpty() || cleanHome == QStringLiteral("/")
        || !(prefix == cleanHome || prefix.startsWith(cleanHome + u'/'))) {
        return std::nullopt;
    }
    if (!isOwnPrivateFolder(prefix) || !isOwnPrivateFolder(prefix + QStringLiteral("/bin"))) {
        return std::nullopt;
    }
    return VersionedInstall(prefix, programPath);
}

QString VersionedInstall::launcher() const
{
    return m_prefix + QStringLiteral("/bin/") + programName;
}

QString VersionedInstall::currentFolder() const
{
    // canonicalFilePath is empty for a missing or dangling link, and removeOldVersions then
    // removes nothing.
    return QFileInfo(m_prefix + libraryFolder + QStringLiteral("/current")).canonicalFilePath();
}

std::optional<QString> VersionedInstall::makeStagingFolder() const
{
    const QString versions = m_prefix + libraryFolder + QStringLiteral("/versions");
    // mkpath also succeeds on folders that already exist, so their owner and mode are checked
    // afterwards.
    if (!QDir().mkpath(versions) || !isOwnPrivateFolder(m_prefix + libraryFolder) || !isOwnPrivateFolder(versions)) {
        return std::nullopt;
    }
    // mkdtemp writes the chosen name over the X's in this buffer, which is why the path is read
    // back from it.
    QByteArray pattern = encoded(versions + u'/' + stagingPrefix + QStringLiteral("XXXXXX"));
    // mkdtemp makes the folder 0700.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return QFile::decodeName(pattern);
}

void VersionedInstall::removeLeftovers() const
{
    QDir versions(m_prefix + libraryFolder + QStringLiteral("/versions"));
    // The patterns also match a staging folder still being filled, so call this only while no
    // update is under way.
    for (const QString& name : versions.entryList(
             { stagingPrefix + u'*', asidePrefix + u'*' }, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        QDir(versions.filePath(name)).removeRecursively();
    }
}

void VersionedInstall::removeOldVersions(const std::function<void(Step)>& afterStep) const
{
    const QString current = currentFolder();
    if (current.isEmpty()) {
        return; // without a current version there is nothing known to be safe to keep
    }
    QDir versions(m_prefix + libraryFolder + QStringLiteral("/versions"));
    // Hidden names (staging folders, folders already set aside) are not versions.
    for (const QString& name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString folder = versions.filePath(name);
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        // All three paths are canonical; comparing unresolved ones could miss a match and delete a
        // version in use.
        if (resolved.isEmpty() || resolved == current || resolved == m_runningFolder) {
            continue;
        }
        // Renamed aside first: a deletion cut short never leaves a half version under a
        // version's name.
        const QString aside = versions.filePath(asidePrefix + name);
        // This fails if a non-empty folder already has the aside name; the version then stays for
        // a later run.
        if (::rename(encoded(folder).constData(), encoded(aside).constData()) != 0) {
            continue;
        }
        if (afterStep) {
            afterStep(Step::setAside);
        }
        QDir(aside).removeRecursively();
    }
}

std::optional<QString> VersionedInstall::install(
    const QString& staging, const QString& version, const std::function<void(Step)>& afterStep) const
{
    const auto failed = [](const QString& why) { return QStringLiteral("The update could not be installed: %1.").arg(why); };
    const QFileInfo program(staging + QStringLiteral("/bin/") + programName);
    // isFile follows links, hence the separate link test. Nothing has been changed on disk yet.
    if (!program.isFile() || program.isSymLink() || !program.isExecutable()) {
        return failed(QStringLiteral("the archive holds no program"));
    }
    const QFileInfo stagingInfo(staging);
    const QString versions = m_prefix + libraryFolder + QStringLiteral("/versions");
    // The parent is compared as text, so `staging` must be passed as makeStagingFolder returned
    // it. With digits and dots only, the version cannot add a path separator to the folder name.
    if (!stagingInfo.fileName().startsWith(stagingPrefix) || stagingInfo.path() != versions
        || version.isEmpty()
        || !std::all_of(version.begin(), version.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; })) {
        return failed(QStringLiteral("its folder is not one made for it"));
    }
    // ".staging-a1B2c3" with version "0.2.0" becomes "0.2.0-a1B2c3", so installing the same
    // version again normally gets another folder.
    const QString folderName = version + u'-' + stagingInfo.fileName().mid(stagingPrefix.size());
    const QString target = versions + u'/' + folderName;
    const QString current = m_prefix + libraryFolder + QStringLiteral("/current");
    if (QFileInfo::exists(target)) {
        return failed(QStringLiteral("its folder is already taken"));
    }
    // The mode is widened before the rename, so the tree never stands under a version name while
    // still 0700.
    if (::chmod(encoded(staging).constData(), 0755) != 0
        || ::rename(encoded(staging).constData(), encoded(target).constData()) != 0) {
        return failed(QStringLiteral("its folder could not be put in place"));
    }
    // Flushed before the switch, so that after a power loss `current` does not name a folder whose
    // rename was lost.
    syncFolder(QFileInfo(target).path());
    if (afterStep) {
        afterStep(Step::placed);
    }
    // The target is relative to P/lib/plim. If this fails, the new folder stays but `current`
    // still leads where it did.
    if (!replaceWithLink(current, QStringLiteral("versions/") + folderName)) {
        return failed(QStringLiteral("the current version could not be switched"));
    }
    if (afterStep) {
        afterStep(Step::switched);
    }
    const QString launcherTarget = QStringLiteral("..") + libraryFolder + QStringLiteral("/current/bin/") + programName;
    // On the first update the launcher is a plain file, its link text is empty, and it is
    // replaced. Later updates find the link already right, since switching `current` was enough.
    if (linkText(launcher()) != launcherTarget) {
        if (!replaceWithLink(launcher(), launcherTarget)) {
            return failed(QStringLiteral("the program's link could not be made"));
        }
    }
    if (afterStep) {
        afterStep(Step::linked);
    }
    // This must follow the switch: it spares what `current` resolves to, and run earlier it would
    // delete the version just placed.
    removeOldVersions(afterStep);
    return std::nullopt;
}

} // namespace plim
