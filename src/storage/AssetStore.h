#pragma once

#include "model/AppPaths.h"
#include "model/Error.h"
#include "model/RawEnum.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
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
// never rewritten after. Folders are made on demand (0700), files are private to the user (0600).
//
// No lock and no state besides the files: every operation is synchronous and may run on any
// thread at the same time as the others.
class AssetStore {
public:
    enum class Bucket { originals, thumbs };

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

    // The relative paths of the regular files in both buckets, originals first, hidden files
    // left out; unsorted within a bucket. Never fails: what cannot be read is skipped.
    QStringList allRelativePaths() const;
    // The size of every file under media/, hidden and temporary files included; 0 without one.
    std::int64_t totalBytes() const;
    // Removes the entries of media/tmp last modified more than `ageSeconds` ago (interrupted
    // writes). Never fails.
    void sweepTmp(double ageSeconds) const;

private:
    StoredAsset write(const QByteArray& bytes, const QString& contentHash, const QString& relativePath) const;
    QString mediaFolder() const;

    QString m_rootPath;
    const Clock& m_clock;
};

template <> struct RawValues<AssetStore::Bucket> {
    static constexpr std::array values {
        std::pair { AssetStore::Bucket::originals, std::string_view("originals") },
        std::pair { AssetStore::Bucket::thumbs, std::string_view("thumbs") },
    };
};

} // namespace plim
