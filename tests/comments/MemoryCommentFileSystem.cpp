/*
 * Models a file system as one sorted map from cleaned path to entry, with no tree structure:
 * parents and children are worked out from the path text. Lookups go through find, which cleans
 * the path first, and code that changes the map must use cleaned keys too. Errors carry errno
 * codes, so callers can tell a missing entry from one of the wrong kind.
 */
#include "MemoryCommentFileSystem.h"

#include <QDir>

#include <cerrno>

namespace plim::test {

namespace {

// Gives different spellings of a path one key: "/a/./b/" and "/a/b" both become "/a/b".
QString clean(const QString& path)
{
    return QDir::cleanPath(path);
}

QString parentOf(const QString& path)
{
    return clean(path + QStringLiteral("/.."));
}

// Never returns, which lets callers use an entry pointer right after their null check.
[[noreturn]] void fail(const QString& path, int code)
{
    throw CommentFileError(QStringLiteral("memory file system: ") + path, code);
}

} // namespace

MemoryCommentFileSystem::MemoryCommentFileSystem()
{
    // The root ends the recursion in makeFolders and is the parent that top-level entries need.
    m_entries[QStringLiteral("/")] = Entry { FileEntryKind::folder, {} };
}

const MemoryCommentFileSystem::Entry* MemoryCommentFileSystem::find(const QString& path) const
{
    const auto it = m_entries.find(clean(path));
    return it == m_entries.end() ? nullptr : &it->second;
}

void MemoryCommentFileSystem::requireFolder(const QString& path) const
{
    const Entry* entry = find(path);
    if (entry == nullptr) {
        fail(path, ENOENT);
    }
    if (entry->kind != FileEntryKind::folder) {
        fail(path, ENOTDIR);
    }
}

std::optional<QByteArray> MemoryCommentFileSystem::contents(const QString& path) const
{
    const Entry* entry = find(path);
    if (entry == nullptr || entry->kind != FileEntryKind::file) {
        return std::nullopt;
    }
    return entry->bytes;
}

void MemoryCommentFileSystem::put(const QString& path, const QByteArray& bytes)
{
    makeFolders(parentOf(path));
    writeFile(path, bytes);
}

FileEntryKind MemoryCommentFileSystem::entryKind(const QString& path)
{
    const Entry* entry = find(path);
    return entry == nullptr ? FileEntryKind::none : entry->kind;
}

void MemoryCommentFileSystem::makeFolders(const QString& path)
{
    const QString folder = clean(path);
    if (const Entry* entry = find(folder)) {
        if (entry->kind != FileEntryKind::folder) {
            fail(folder, ENOTDIR);
        }
        return;
    }
    // Parents come first, and nothing is added until the recursion reaches an existing folder. If
    // it meets a file instead, it throws with the map unchanged. The path must be absolute to end
    // at the root.
    makeFolders(parentOf(folder));
    m_entries[folder] = Entry { FileEntryKind::folder, {} };
}

bool MemoryCommentFileSystem::makeFolderExclusively(const QString& path)
{
    const QString folder = clean(path);
    requireFolder(parentOf(folder));
    if (find(folder) != nullptr) {
        return false;
    }
    m_entries[folder] = Entry { FileEntryKind::folder, {} };
    return true;
}

QStringList MemoryCommentFileSystem::folderEntries(const QString& path)
{
    const QString folder = clean(path);
    requireFolder(folder);
    // The root already ends in a slash; adding another would give "//", which matches no cleaned
    // key.
    const QString prefix = folder == u"/" ? folder : folder + u'/';
    QStringList names;
    // Keys sharing a prefix are neighbours in the sorted map, so the walk starts at the first and
    // stops at the first mismatch. For "/a" the key "/a/b" gives "b", while "/a/b/c" leaves "b/c"
    // and is skipped as deeper.
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end() && it->first.startsWith(prefix);
         ++it) {
        const QString rest = it->first.sliced(prefix.size());
        if (!rest.isEmpty() && !rest.contains(u'/')) {
            names.append(rest);
        }
    }
    return names;
}

QByteArray MemoryCommentFileSystem::readFile(const QString& path)
{
    const Entry* entry = find(path);
    if (entry == nullptr) {
        fail(path, ENOENT);
    }
    if (entry->kind != FileEntryKind::file) {
        fail(path, EISDIR);
    }
    return entry->bytes;
}

void MemoryCommentFileSystem::writeFile(const QString& path, const QByteArray& bytes)
{
    const QString file = clean(path);
    requireFolder(parentOf(file));
    if (const Entry* entry = find(file); entry != nullptr && entry->kind == FileEntryKind::folder) {
        fail(file, EISDIR);
    }
    m_entries[file] = Entry { FileEntryKind::file, bytes };
}

void MemoryCommentFileSystem::copyFile(const QString& source, const QString& destination)
{
    // The source is read in full first, so a missing source throws before the destination changes.
    writeFile(destination, readFile(source));
}

void MemoryCommentFileSystem::removeFile(const QString& path)
{
    const Entry* entry = find(path);
    if (entry == nullptr) {
        fail(path, ENOENT);
    }
    if (entry->kind == FileEntryKind::folder) {
        fail(path, EISDIR);
    }
    m_entries.erase(clean(path));
}

void MemoryCommentFileSystem::removeFolderTree(const QString& path)
{
    const QString folder = clean(path);
    if (find(folder) == nullptr) {
        fail(folder, ENOENT);
    }
    const QString prefix = folder + u'/';
    // Scans the whole map because a folder and its contents need not be neighbours: "/a-b" sorts
    // between "/a" and "/a/c". The slash in the prefix keeps "/a-b" from being removed with "/a",
    // and erase hands back the next valid iterator.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        it = it->first == folder || it->first.startsWith(prefix) ? m_entries.erase(it) : std::next(it);
    }
}

} // namespace plim::test
