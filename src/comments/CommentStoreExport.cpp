// The two exports of the open session: a session-shaped folder, or one Markdown file with its
// pictures beside it. Neither changes the session or its folder.
#include "comments/CommentStore.h"

#include "comments/CommentJson.h"
#include "comments/CommentMarkdown.h"
#include "comments/SingleFileExport.h"

#include <QFileInfo>

#include <cerrno>

namespace plim {

namespace {

    // A path without its folder would land wherever the program happened to be started.
    void requireWholePath(const QString& path)
    {
        if (!QFileInfo(path).isAbsolute()) {
            throw CommentFileError(QStringLiteral("%1 is not a whole path").arg(path), EINVAL);
        }
    }

} // namespace

QString CommentStore::exportSession(const QString& destinationFolder, bool includeDone)
{
    const CommentSession session = requireSession();
    const QString folder = sessionFolder(session.id);
    requireWholePath(destinationFolder);
    CommentSession exported = session;
    if (!includeDone) {
        exported.comments.removeIf(
            [](const Comment& comment) { return comment.status == CommentStatus::done; });
    }

    m_fileSystem.makeFolders(destinationFolder);
    const QString exportFolder = createUniqueFolder(destinationFolder, sanitizedName(session.title));
    try {
        m_fileSystem.writeFile(exportFolder + jsonFileName, CommentJson::encode(exported));
        m_fileSystem.writeFile(exportFolder + markdownFileName,
            CommentMarkdown::render(exported.title, exported.comments).toUtf8());
        for (const Comment& comment : exported.comments) {
            // A missing picture keeps its line; it is only not copied.
            const std::optional<QString> source = existingPicture(folder, comment.image);
            if (!source) {
                continue;
            }
            m_fileSystem.makeFolders(exportFolder + imageFolderName);
            m_fileSystem.copyFile(*source, exportFolder + *comment.image);
        }
    } catch (...) {
        try {
            m_fileSystem.removeFolderTree(exportFolder);
        } catch (const CommentFileError&) {
            // What is left is a partial export; the error that caused it is the one to report.
        }
        throw;
    }
    return exportFolder;
}

QString CommentStore::exportSingleFile(const QString& file, bool includeDone)
{
    const CommentSession session = requireSession();
    const QString folder = sessionFolder(session.id);
    const QFileInfo info(file);
    requireWholePath(file);
    const QString fileFolder = info.absolutePath() + u'/';
    const SingleFileExport plan = SingleFileExport::make(session, info.fileName(), includeDone,
        [&](const QString& relativePath) { return existingPicture(folder, relativePath).has_value(); });

    m_fileSystem.makeFolders(fileFolder);
    for (const SingleFileExport::ImageCopy& copy : plan.images) {
        // Looked at again right before the copy: the folder may have changed since the plan.
        const std::optional<QString> source = existingPicture(folder, copy.source);
        if (!source) {
            throw CommentFileError(
                QStringLiteral("The picture %1 of session %2 is gone").arg(copy.source, session.id), ENOENT);
        }
        const QString target = fileFolder + copy.destination;
        m_fileSystem.makeFolders(QFileInfo(target).absolutePath());
        if (m_fileSystem.entryKind(target) != FileEntryKind::none) {
            m_fileSystem.removeFile(target);
        }
        m_fileSystem.copyFile(*source, target);
    }
    m_fileSystem.writeFile(info.absoluteFilePath(), plan.markdown.toUtf8());
    return info.absoluteFilePath();
}

} // namespace plim
