#pragma once

#include "model/AppPaths.h"
#include "model/Date.h"
#include "model/Error.h"
#include "model/RawEnum.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

class Clock;

// The binary files of the clipboard history, content-addressed under the data root:
//
//   media/originals/hh/<hash>.<ext>  an original; hash = SHA-256 of its bytes
//   media/thumbs/hh/<hash>.<ext>     a thumbnail; hash = SHA-256 of its ORIGINAL
//   media/tmp/<UUID>.tmp             files being written
//
// (hh: the first two characters of the hash). The database keeps only relative paths
// ("media/…"); the store alone turns one into a file location and refuses any that could leave
// the media folder. A file is written once: staged in media/tmp, synced, renamed into place, and
// never rewritten after; storing it again only brings its modification date up to the clock's
// now, so that a sweep of stray files does not take it for an old one. Folders are made on demand
// (0700), files are private to the user (0600).
//
// Every operation is synchronous and may run on any thread at the same time as the others. The
// only state besides the files is a set of locks by content (the original's hash, which names
// both the original and its thumbnail): storing and removing the files of one content take turns.
// A clip's files are stored before the row that names them is written and removed after the row
// is gone, so both sides hold the content's lock across their database step too: the ingestion
// through the storeOriginal overload that hands the lock out, the removal in
// removeUnreferenced, which asks the database again under the lock.
class AssetStore {
public:
    enum class Bucket { originals, thumbs };

    // Holds one content's files: while held, no other thread stores or removes them. Let go on
    // the thread that took it; the holder may store and remove that content's files itself.
    using ContentLock = std::unique_lock<std::recursive_mutex>;

    // What removeUnreferenced did.
    struct Removal {
        int removed = 0; // files that went (a file already missing counts)
        QStringList failures; // one message for each file that could not go
    };

    struct StoredAsset {
        QString relativePath; // "media/…"
        QString contentHash; // SHA-256 of the bytes handed in, 64 lower-case hex digits
        std::int64_t byteSize = 0; // of the bytes handed in
        // The destination was already there (nothing written), or another writer of the same
        // content put it there at the same moment.
        bool wasAlreadyPresent = false;

        bool operator==(const StoredAsset&) const = default;
    };

    // The store's own failures.
    class AssetError : public Error {
    public:
        enum class Kind {
            invalidRelativePath, // detail: the refused path
            writeFailed, // detail: "create <temporary file>" or "rename errno <n>"
        };
        AssetError(Kind kind, const QString& detail);

        Kind kind() const { return m_kind; }
        const QString& detail() const { return m_detail; }
        bool operator==(const AssetError& other) const
        {
            return m_kind == other.m_kind && m_detail == other.m_detail;
        }

    private:
        Kind m_kind;
        QString m_detail;
    };

    // A file of the store could not be read or removed; carries the errno.
    class FileError : public Error {
    public:
        FileError(const QString& message, int errorNumber)
            : Error(message)
            , m_errorNumber(errorNumber)
        {
        }
        int errorNumber() const { return m_errorNumber; }

    private:
        int m_errorNumber;
    };

    // `rootPath` is the data root; it is made absolute and cleaned. Creates nothing. The clock
    // dates the temporary files that the sweep removes.
    AssetStore(const QString& rootPath, const Clock& clock);
    AssetStore(const AppPaths& paths, const Clock& clock);
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    const QString& rootPath() const { return m_rootPath; } // without a trailing "/"

    static QString sha256Hex(const QByteArray& bytes);
    // Lower-cased, only a-z and 0-9 kept, at most 8 characters, "bin" when nothing is left.
    static QString sanitizeExtension(const QString& extension);
    // "media/<bucket>/<hh>/<hash>.<sanitized extension>"; the hash is used as given.
    static QString relativePath(Bucket bucket, const QString& hash, const QString& extension);
    // Not empty, no leading "/" or "~", no NUL or backslash, first component "media", at least
    // one more, and no empty, "." or ".." component.
    static bool validateRelativePath(const QString& relativePath);

    // The absolute location of a stored path (the file need not exist). Throws AssetError
    // (invalidRelativePath) for a path that fails validation or lands outside media/.
    QString url(const QString& relativePath) const;

    // Throw AssetError, or AtomicFileError when the file system fails.
    StoredAsset storeOriginal(const QByteArray& bytes, const QString& extension) const;
    // The same, first taking the content's lock into `held` (which lets go of what it held),
    // so the caller can keep the files from going until the row that names them is written.
    // The lock stays taken when the store throws.
    StoredAsset storeOriginal(const QByteArray& bytes, const QString& extension, ContentLock& held) const;
    // Named after the original's hash, so one original has one thumbnail: an existing one is
    // kept, and the result still carries the hash of `bytes`.
    StoredAsset storeThumbnail(
        const QByteArray& bytes, const QString& originalHash, const QString& extension) const;

    // The whole file, read (not mapped: the file may be replaced or cut while in use). Throws
    // AssetError or FileError.
    QByteArray data(const QString& relativePath) const;
    // False for a refused path.
    bool exists(const QString& relativePath) const;
    // A missing file is no error; emptied folders stay. Throws AssetError or FileError.
    void remove(const QString& relativePath) const;
    // Removes those of `relativePaths` that the history no longer names: holding the locks of all
    // their contents, asks `referencedPaths` for every path that a row names now and removes the
    // others, when `modifiedBefore` is given only those last modified before it. A store of the
    // same content has then either written its row, which the question sees, or starts after
    // the removal and writes the file again. Throws what `referencedPaths` throws (nothing is
    // removed then); a path that is refused or a file that cannot go is reported in the result.
    // Never call it while holding a ContentLock.
    Removal removeUnreferenced(const QStringList& relativePaths,
        const std::function<QSet<QString>()>& referencedPaths,
        std::optional<Date> modifiedBefore = std::nullopt) const;

    // The relative paths of the regular files in both buckets, originals first, hidden files
    // left out; unsorted within a bucket. Never fails: what cannot be read is skipped.
    QStringList allRelativePaths() const;
    // The size of every file under media/, hidden and temporary files included; 0 without one.
    std::int64_t totalBytes() const;
    // Removes the entries of media/tmp last modified more than `ageSeconds` ago (interrupted
    // writes). Never fails.
    void sweepTmp(double ageSeconds) const;

private:
    static constexpr std::size_t lockCount = 64;

    StoredAsset write(const QByteArray& bytes, const QString& contentHash, const QString& relativePath) const;
    void removeLocked(const QString& relativePath) const;
    QString mediaFolder() const;
    // The lock of a content, by the original's hash or by one of its files' relative paths.
    std::size_t lockIndexOfHash(const QString& hash) const;
    std::size_t lockIndexOfPath(const QString& relativePath) const;

    QString m_rootPath;
    const Clock& m_clock;
    // Contents share a fixed set of locks by the hash of their name; a few unrelated contents
    // waiting on each other now and then costs less than a lock per content kept forever.
    mutable std::array<std::recursive_mutex, lockCount> m_contentLocks;
};

template <> struct RawValues<AssetStore::Bucket> {
    static constexpr std::array values {
        std::pair { AssetStore::Bucket::originals, std::string_view("originals") },
        std::pair { AssetStore::Bucket::thumbs, std::string_view("thumbs") },
    };
};

} // namespace plim
