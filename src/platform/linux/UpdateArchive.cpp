#include "platform/linux/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace plim::UpdateArchive {

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ArchiveCloser>;

QString refusedBecause(const QString& path, const QString& why)
{
    return QStringLiteral("The update archive was refused: \"%1\" %2.").arg(path, why);
}

// Why a path may not be unpacked; none when it is a plain relative path inside the folder.
std::optional<QString> pathFault(const QString& path)
{
    if (path.isEmpty()) {
        return QStringLiteral("has no name");
    }
    if (path.startsWith(u'/')) {
        return QStringLiteral("is an absolute path");
    }
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) {
            return QStringLiteral("leads out of its folder");
        }
    }
    if (path.contains(QChar(0))) {
        return QStringLiteral("has no name");
    }
    return std::nullopt;
}

bool makeFolders(const QString& path)
{
    return QDir().mkpath(path) && QFile::setPermissions(path,
               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                   | QFile::ReadOther | QFile::ExeOther);
}

std::optional<Reader> open(const QString& archivePath)
{
    Reader reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_none(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024)
        != ARCHIVE_OK) {
        return std::nullopt;
    }
    return reader;
}

// The entry's path; none when its name is not UTF-8, which would be unpacked under another name.
std::optional<QString> pathOf(archive_entry* entry)
{
    const char* raw = archive_entry_pathname(entry);
    if (raw == nullptr) {
        return QString();
    }
    const QUtf8StringView name(raw);
    if (!name.isValidUtf8()) {
        return std::nullopt;
    }
    return name.toString();
}

// Why the entry may not be unpacked, from its header alone; none when it is a plain file or
// folder inside the destination.
std::optional<QString> entryFault(archive_entry* entry)
{
    const std::optional<QString> path = pathOf(entry);
    if (!path) {
        return QStringLiteral("The update archive was refused: a name in it is not UTF-8.");
    }
    if (const auto fault = pathFault(*path)) {
        return refusedBecause(*path, *fault);
    }
    if (archive_entry_hardlink(entry) != nullptr) {
        return refusedBecause(*path, QStringLiteral("is a hard link"));
    }
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
        return refusedBecause(*path, QStringLiteral("is a symbolic link"));
    }
    if (type == AE_IFCHR || type == AE_IFBLK) {
        return refusedBecause(*path, QStringLiteral("is a device"));
    }
    if (type != AE_IFREG && type != AE_IFDIR) {
        return refusedBecause(*path, QStringLiteral("is not a plain file or folder"));
    }
    return std::nullopt;
}

// Reads the next header and checks it: why the archive is refused, or none with `entry` set to
// the entry, or to null at the archive's end.
std::optional<QString> nextEntry(archive* reader, int& entries, int maximumEntries, archive_entry*& entry)
{
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) {
        entry = nullptr;
        return std::nullopt;
    }
    if (status != ARCHIVE_OK) {
        return QStringLiteral("The update archive is damaged.");
    }
    if (++entries > maximumEntries) {
        return QStringLiteral("The update archive holds too many files.");
    }
    return entryFault(entry);
}

// Reads every header before anything is written: an archive refused for its names, kinds,
// number of entries or stated sizes leaves nothing behind and costs no write at all.
std::optional<QString> survey(const QString& archivePath, qint64 maximumBytes, int maximumEntries)
{
    std::optional<Reader> reader = open(archivePath);
    if (!reader) {
        return QStringLiteral("The update archive could not be opened.");
    }
    qint64 stated = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        if (auto fault = nextEntry(reader->get(), entries, maximumEntries, entry)) {
            return fault;
        }
        if (entry == nullptr) {
            return std::nullopt;
        }
        if (archive_entry_filetype(entry) == AE_IFREG && archive_entry_size_is_set(entry)) {
            const qint64 size = archive_entry_size(entry);
            if (size < 0 || size > maximumBytes - stated) {
                return refusedBecause(
                    pathOf(entry).value_or(QString()), QStringLiteral("is larger than an update can be"));
            }
            stated += size;
        }
    }
}

} // namespace

std::optional<QString> unpack(
    const QString& archivePath, const QString& destination, qint64 maximumBytes, int maximumEntries)
{
    if (auto fault = survey(archivePath, maximumBytes, maximumEntries)) {
        return fault;
    }
    std::optional<Reader> opened = open(archivePath);
    if (!opened) {
        return QStringLiteral("The update archive could not be opened.");
    }
    archive* reader = opened->get();

    // The headers were read once already; what follows checks again what is written, whatever
    // the headers claimed.
    qint64 unpacked = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        if (auto fault = nextEntry(reader, entries, maximumEntries, entry)) {
            return fault;
        }
        if (entry == nullptr) {
            break;
        }
        const QString path = pathOf(entry).value_or(QString());
        const mode_t type = archive_entry_filetype(entry);
        const QString target = destination + u'/' + path;
        if (type == AE_IFDIR) {
            if (!makeFolders(target)) {
                return QStringLiteral("The update could not be unpacked.");
            }
            continue;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maximumBytes - unpacked) {
            return refusedBecause(path, QStringLiteral("is larger than an update can be"));
        }
        const QString parent = QFileInfo(target).path();
        if (!makeFolders(parent)) {
            return QStringLiteral("The update could not be unpacked.");
        }
        const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
        const int fd = ::open(QFile::encodeName(target).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            return refusedBecause(path, QStringLiteral("could not be written (twice in the archive?)"));
        }
        std::optional<QString> fault;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t read = archive_read_data(reader, buffer, sizeof buffer);
            if (read == 0) {
                break;
            }
            if (read < 0) {
                fault = QStringLiteral("The update archive is damaged.");
                break;
            }
            unpacked += read;
            if (unpacked > maximumBytes) {
                fault = refusedBecause(path, QStringLiteral("is larger than an update can be"));
                break;
            }
            for (la_ssize_t done = 0; done < read;) {
                const ssize_t written = ::write(fd, buffer + done, std::size_t(read - done));
                if (written <= 0) {
                    fault = QStringLiteral("The update could not be unpacked.");
                    break;
                }
                done += written;
            }
            if (fault) {
                break;
            }
        }
        // umask may have taken bits away; the file gets exactly its mode.
        if (!fault && ::fchmod(fd, mode) != 0) {
            fault = QStringLiteral("The update could not be unpacked.");
        }
        ::close(fd);
        if (fault) {
            return fault;
        }
    }
    // Everything reaches the disk before the update is taken, in one flush of the file system
    // rather than one per file.
    const int folder = ::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    if (folder >= 0) {
        ::close(folder);
    }
    if (!synced) {
        return QStringLiteral("The update could not be unpacked.");
    }
    return std::nullopt;
}

} // namespace plim::UpdateArchive
