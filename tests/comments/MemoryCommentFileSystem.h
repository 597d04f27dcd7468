#pragma once

#include "comments/CommentFileSystem.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace plim::test {

// Files and folders in memory, for tests that write a session hundreds of times and care about
// what is written, not about the disk. Paths are absolute; "/" always exists. No links.
class MemoryCommentFileSystem final : public CommentFileSystem {
public:
    MemoryCommentFileSystem();

    // What a file holds, none when there is no file.
    std::optional<QByteArray> contents(const QString& path) const;
    // Puts a file in place, making its folders.
    void put(const QString& path, const QByteArray& bytes);

    FileEntryKind entryKind(const QString& path) override;
    void makeFolders(const QString& path) override;
    bool makeFolderExclusively(const QString& path) override;
    QStringList folderEntries(const QString& path) override;
    QByteArray readFile(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& bytes) override;
    void copyFile(const QString& source, const QString& destination) override;
    void removeFile(const QString& path) override;
    void removeFolderTree(const QString& path) override;

private:
    struct Entry {
        FileEntryKind kind;
        QByteArray bytes;
    };

    const Entry* find(const QString& path) const;
    void requireFolder(const QString& path) const;

    std::map<QString, Entry> m_entries; // by clean absolute path
};

} // namespace plim::test
