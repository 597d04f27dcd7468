/*
 * Declares the disk-backed form of CommentFileSystem. It has no data members of its own, so a
 * result depends on the path given and on what the disk holds at that moment.
 */
#pragma once

#include "comments/CommentFileSystem.h"

namespace plim {

// The comment store's file operations on the local disk.
class LocalCommentFileSystem final : public CommentFileSystem {
public:
    LocalCommentFileSystem() = default;
    LocalCommentFileSystem(const LocalCommentFileSystem&) = delete;
    LocalCommentFileSystem& operator=(const LocalCommentFileSystem&) = delete;

    FileEntryKind entryKind(const QString& path) override;
    void makeFolders(const QString& path) override;
    // False only when the name is taken; other failures throw.
    bool makeFolderExclusively(const QString& path) override;
    QStringList folderEntries(const QString& path) override;
    QByteArray readFile(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& bytes) override;
    // Refuses a source that is itself a symbolic link.
    void copyFile(const QString& source, const QString& destination) override;
    void removeFile(const QString& path) override;
    void removeFolderTree(const QString& path) override;
};

} // namespace plim
