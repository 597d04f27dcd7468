/*
 * Keeps files under "<root>/media", with names built from the SHA-256 of the original content, so
 * storing equal content twice leaves one file. A store hashes the bytes, derives the relative
 * path, takes the lock chosen by the hash in that path, then writes through "media/tmp" and a
 * rename. Removal picks its lock from the same hash, so a store and a removal of one content take
 * turns, while reading and listing take no lock. Relative paths are turned into absolute ones by
 * url(), which throws on those that do not stay inside the media folder.
 */
#include "storage/AssetStore.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plim {

namespace {

QString errorText(int error)
{
    return qt_error_string(error);
}

// lstat: an entry is judged by itself, never by what a link points at.
bool entryStatus(const QString& path, struct stat& info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// At present-day values a double resolves about a quarter of a microsecond, so finer differences
// between two dates are lost.
double modificationSeconds(const struct stat& info)
{
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

// Sets the modification date of `path` to `when`; false with errno set when it cannot.
bool touch(const QString& path, Date when)
{
    // Rounding down, not towards zero, keeps the nanoseconds non-negative for dates before 1970:
    // -1.25 becomes -2 s plus 750000000 ns.
    const double whole = std::floor(when.secondsSince1970);
    struct timespec times[2] {};
    // Leaves the access time as it is; only the second entry, the modification time, is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(whole);
    times[1].tv_nsec = long((when.secondsSince1970 - whole) * 1e9);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

AssetStore::AssetError::AssetError(Kind kind, const QString& detail)
    : Error(kind == Kind::invalidRelativePath ? QStringLiteral("invalid relative path: ") + detail
                                              : QStringLiteral("write failed: ") + detail)
    , m_kind(kind)
    , m_detail(detail)
{
}

// The root is made absolute once, so a later change of the working directory does not move the
// store.
AssetStore::AssetStore(const QString& rootPath, const Clock& clock)
    : m_rootPath(QDir::cleanPath(QDir(rootPath).absolutePath()))
    , m_clock(clock)
{
}

AssetStore::AssetStore(const AppPaths& paths, const Clock& clock)
    : AssetStore(paths.root, clock)
{
}

QString AssetStore::mediaFolder() const
{
    return m_rootPath + QStringLiteral("/media");
}

QString AssetStore::sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString AssetStore::sanitizeExtension(const QString& extension)
{
    QString result;
    for (const QChar character : extension.toLower()) {
        const char16_t unit = character.unicode();
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9')) {
            result.append(character);
            if (result.size() == 8) {
                break;
            }
        }
    }
    return result.isEmpty() ? QStringLiteral("bin") : result;
}

// Hash "ab12…" with extension "PNG" gives "media/<bucket>/ab/ab12….png". The two hex digits spread
// a bucket over at most 256 folders.
QString AssetStore::relativePath(Bucket bucket, const QString& hash, const QString& extension)
{
    return QStringLiteral("media/") + toRaw(bucket) + u'/' + hash.left(2) + u'/' + hash + u'.'
        + sanitizeExtension(extension);
}

bool AssetStore::validateRelativePath(const QString& relativePath)
{
    if (relativePath.isEmpty() || relativePath.startsWith(u'/') || relativePath.startsWith(u'~')
        || relativePath.contains(QChar(0)) || relativePath.contains(u'\\')) {
        return false;
    }
    // Empty parts are kept so that the loop below sees and refuses "media//x" and "media/x/".
    const QStringList pieces = relativePath.split(u'/', Qt::KeepEmptyParts);
    if (pieces.size() < 2 || pieces.front() != QStringLiteral("media")) {
        return false;
    }
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (piece.isEmpty() || piece == QStringLiteral(".") || piece == QStringLiteral("..")) {
            return false;
        }
    }
    return true;
}

QString AssetStore::url(const QString& relativePath) const
{
    if (!validateRelativePath(relativePath)) {
        throw AssetError(AssetError::Kind::invalidRelativePath, relativePath);
    }
    // A second check, on the cleaned result. The slash after the folder keeps a sibling such as
    // "media2" from matching. The folder is cleaned too because with "/" as root mediaFolder() is
    // "//media", while the candidate starts with "/media".
    const QString candidate = QDir::cleanPath(m_rootPath + u'/' + relativePath);
    if (!candidate.startsWith(QDir::cleanPath(mediaFolder()) + u'/')) {
        throw AssetError(AssetError::Kind::invalidRelativePath, relativePath);
    }
    return candidate;
}

AssetStore::StoredAsset AssetStore::storeOriginal(const QByteArray& bytes, const QString& extension) const
{
    const QString hash = sha256Hex(bytes);
    return write(bytes, hash, relativePath(Bucket::originals, hash, extension));
}

AssetStore::StoredAsset AssetStore::storeOriginal(
    const QByteArray& bytes, const QString& extension, ContentLock& held) const
{
    const QString hash = sha256Hex(bytes);
    // Taken before the write and left with the caller, even when write() throws, so removal of
    // this content waits until the caller lets go. write() locks the same entry again on this
    // thread, so the lock has to allow that.
    held = ContentLock(m_contentLocks[lockIndexOfHash(hash)]);
    return write(bytes, hash, relativePath(Bucket::originals, hash, extension));
}

// Different hashes may share a lock, which costs some waiting but no correctness. The index is
// never stored, so it need only stay the same while the program runs.
std::size_t AssetStore::lockIndexOfHash(const QString& hash) const
{
    return qHash(hash) % lockCount;
}

std::size_t AssetStore::lockIndexOfPath(const QString& relativePath) const
{
    // "media/<bucket>/<hh>/<hash>.<extension>": originals and thumbnails alike are named after
    // the original's hash.
    QStringView name(relativePath);
    // Without a slash lastIndexOf() gives -1 and the whole string is used, so even a malformed
    // path gets an index; removeUnreferenced() picks its locks before any path is validated.
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.indexOf(u'.');
    return lockIndexOfHash((dot < 0 ? name : name.left(dot)).toString());
}

// The file is named after the original's hash, while the returned content hash is that of the
// thumbnail's own bytes.
AssetStore::StoredAsset AssetStore::storeThumbnail(
    const QByteArray& bytes, const QString& originalHash, const QString& extension) const
{
    const QString path = relativePath(Bucket::thumbs, originalHash, extension);
    return write(bytes, sha256Hex(bytes), path);
}

AssetStore::StoredAsset AssetStore::write(
    const QByteArray& bytes, const QString& contentHash, const QString& relativePath) const
{
    // Resolved first, so an invalid path throws before a lock is taken or a folder made.
    const QString destination = url(relativePath);
    const StoredAsset stored { relativePath, contentHash, std::int64_t(bytes.size()), false };
    const StoredAsset alreadyPresent { relativePath, contentHash, std::int64_t(bytes.size()), true };
    // Held from the look to the rename, so a removal cannot delete the file between finding it and
    // refreshing its date.
    const ContentLock lock(m_contentLocks[lockIndexOfPath(relativePath)]);
    // Names come from content, so whatever is there already holds these bytes. It is in use
    // again: its date says so, or a sweep could take it for a stray file left long ago.
    if (QFileInfo::exists(destination)) {
        // errno is read only when touch() failed. An error other than ENOENT means the file is
        // there but its date could not be set, which still counts as present.
        if (touch(destination, m_clock.now()) || errno != ENOENT) {
            return alreadyPresent;
        }
        // Gone since the look (removed by hand): write it again.
    }
    // Lies inside the media folder because a rename cannot cross file systems.
    const QString temporaryFolder = mediaFolder() + QStringLiteral("/tmp");
    createFolders(temporaryFolder, 0700);
    createFolders(QFileInfo(destination).absolutePath(), 0700);

    const QString temporaryName
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
    try {
        writeFileThroughTemporary(temporaryFolder + u'/' + temporaryName, destination, bytes, 0600);
    } catch (const AtomicFileError& error) {
        // Failures to create or rename become AssetError; other steps pass on as AtomicFileError,
        // so callers must expect both.
        switch (error.step()) {
        case AtomicFileError::Step::createTemporary:
            throw AssetError(AssetError::Kind::writeFailed, QStringLiteral("create ") + temporaryName);
        case AtomicFileError::Step::rename:
            // Another writer of the same content may have won the race; its file will do.
            if (QFileInfo::exists(destination)) {
                return alreadyPresent;
            }
            throw AssetError(AssetError::Kind::writeFailed,
                QStringLiteral("rename errno ") + QString::number(error.errorNumber()));
        default:
            throw;
        }
    }
    return stored;
}

QByteArray AssetStore::data(const QString& relativePath) const
{
    const QString path = url(relativePath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Copied at once, since building the message may change errno.
        const int error = errno;
        throw FileError(QStringLiteral("cannot read %1: %2").arg(relativePath, file.errorString()), error);
    }
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading fails, so only error() tells a broken read
    // from a short file.
    if (file.error() != QFileDevice::NoError) {
        throw FileError(QStringLiteral("cannot read %1: %2").arg(relativePath, file.errorString()), EIO);
    }
    return bytes;
}

bool AssetStore::exists(const QString& relativePath) const
{
    if (!validateRelativePath(relativePath)) {
        return false;
    }
    try {
        return QFileInfo::exists(url(relativePath));
    } catch (const AssetError&) {
        return false;
    }
}

void AssetStore::remove(const QString& relativePath) const
{
    const ContentLock lock(m_contentLocks[lockIndexOfPath(relativePath)]);
    removeLocked(relativePath);
}

AssetStore::Removal AssetStore::removeUnreferenced(const QStringList& relativePaths,
    const std::function<QSet<QString>()>& referencedPaths, std::optional<Date> modifiedBefore) const
{
    Removal removal;
    if (relativePaths.isEmpty()) {
        return removal;
    }
    // Taken in ascending order, as every holder of several locks does, so no two wait on each
    // other; a holder of one (a store) never asks for a second.
    std::array<bool, lockCount> needed {};
    // Marking the indexes removes duplicates and sorts them: paths with locks 5, 2 and 5 lead to
    // taking 2, then 5.
    for (const QString& path : relativePaths) {
        needed[lockIndexOfPath(path)] = true;
    }
    std::vector<ContentLock> locks;
    for (std::size_t i = 0; i < lockCount; ++i) {
        if (needed[i]) {
            locks.emplace_back(m_contentLocks[i]);
        }
    }

    // Asked once, with the locks held: a reference recorded before a store released its lock is
    // seen here, and later stores of these contents wait. The callback must therefore not wait for
    // a thread that is storing. If it throws, nothing has been removed and the locks are released.
    const QSet<QString> referenced = referencedPaths();
    for (const QString& path : relativePaths) {
        if (referenced.contains(path)) {
            continue;
        }
        try {
            if (modifiedBefore) {
                struct stat info { };
                // A file dated exactly at the limit is kept. write() refreshes the date of content
                // stored again, which protects it here before its reference is recorded.
                if (entryStatus(url(path), info)
                    && modificationSeconds(info) >= modifiedBefore->secondsSince1970) {
                    continue;
                }
            }
            removeLocked(path);
            // A path whose file was already gone counts too, because removeLocked() returns
            // normally for it.
            ++removal.removed;
        } catch (const std::exception& error) {
            // One failure is noted and the remaining paths are still tried.
            removal.failures.append(QString::fromUtf8(error.what()));
        }
    }
    return removal;
}

// The caller must hold the path's lock. unlink() takes away a symbolic link itself, not its
// target, and a file that vanishes after the look is no error.
void AssetStore::removeLocked(const QString& relativePath) const
{
    const QString path = url(relativePath);
    struct stat info { };
    if (!entryStatus(path, info)) {
        return;
    }
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        throw FileError(QStringLiteral("cannot remove %1: %2").arg(relativePath, errorText(error)), error);
    }
}

QStringList AssetStore::allRelativePaths() const
{
    QStringList paths;
    const QDir root(m_rootPath);
    // "tmp" is left out, so files still being written are not listed.
    for (const Bucket bucket : { Bucket::originals, Bucket::thumbs }) {
        // Without QDir::Hidden the iterator passes over hidden files and hidden folders.
        QDirIterator entries(mediaFolder() + u'/' + toRaw(bucket), QDir::Files | QDir::NoSymLinks,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            // Relative to the root, so entries start with "media/" and can be compared with stored
            // paths or passed to removeUnreferenced().
            paths.append(root.relativeFilePath(entries.next()));
        }
    }
    return paths;
}

// Sums file lengths, not disk blocks, and includes hidden files and those in "tmp". A file that
// disappears during the walk adds nothing.
std::int64_t AssetStore::totalBytes() const
{
    std::int64_t total = 0;
    QDirIterator entries(mediaFolder(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        struct stat info { };
        if (entryStatus(entries.filePath(), info)) {
            total += std::int64_t(info.st_size);
        }
    }
    return total;
}

void AssetStore::sweepTmp(double ageSeconds) const
{
    const QDir folder(mediaFolder() + QStringLiteral("/tmp"));
    if (!folder.exists()) {
        return;
    }
    // With an age of 3600 at time 10000 the cutoff is 6400: an entry dated 6400 stays, one dated
    // 6399 goes. No lock is taken, so the age must be longer than any write can last.
    const double cutoff = m_clock.now().secondsSince1970 - ageSeconds;
    const QStringList names
        = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        struct stat info { };
        // An entry whose date cannot be read counts as from the distant past.
        const bool known = entryStatus(path, info);
        if (known && modificationSeconds(info) >= cutoff) {
            continue;
        }
        // The status comes from lstat, so a link to a folder is unlinked rather than emptied.
        // Failed deletions are ignored; the entry stays for a later sweep.
        if (known && S_ISDIR(info.st_mode)) {
            QDir(path).removeRecursively();
        } else {
            ::unlink(QFile::encodeName(path).constData());
        }
    }
}

} // namespace plim
