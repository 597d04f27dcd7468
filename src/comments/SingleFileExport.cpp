/*
 * Plans the one-file export without writing anything. make() filters the comments, points their
 * pictures into a folder beside the Markdown file and lists the copies needed; what exists on disk
 * it learns only through `pictureExists`. The text is rendered last, from the changed comments, so
 * its picture paths match the copy list.
 */
#include "comments/SingleFileExport.h"

#include "comments/CommentImagePath.h"
#include "comments/CommentMarkdown.h"
#include "comments/FolderNameLimit.h"
#include "model/TextHelpers.h"

#include <QChar>
#include <QStringList>

namespace plim {

namespace {

// "/", ":", "\" and the control characters cannot stand in a file name we propose.
bool isUnsafeInFileName(char32_t scalar)
{
    return scalar == U'/' || scalar == U':' || scalar == U'\\'
        || QChar::category(scalar) == QChar::Other_Control;
}

} // namespace

SingleFileExport SingleFileExport::make(const CommentSession& session, const QString& fileName,
    bool includeDone, const std::function<bool(const QString& relativePath)>& pictureExists)
{
    const QString folder = imagesFolderName(fileName);
    SingleFileExport out;
    QList<Comment> comments;
    // Taken by value, since the picture path is rewritten below and the session must stay as it
    // is.
    for (Comment comment : session.comments) {
        if (!includeDone && comment.status != CommentStatus::open) {
            continue;
        }
        if (comment.image) {
            const QString source = *comment.image;
            // The form is checked first, so `pictureExists` is never asked about a malformed path.
            if (CommentImagePath::isValid(source) && pictureExists(source)) {
                // For "Review.md", a picture "img/03.png" becomes "Review images/03.png".
                comment.image = folder + u'/' + CommentImagePath::fileName(source);
                out.images.append(ImageCopy { source, *comment.image });
            } else {
                comment.image.reset();
            }
        }
        comments.append(comment);
    }
    out.markdown = CommentMarkdown::render(session.title, comments);
    if (!out.images.isEmpty()) {
        out.imagesDirectory = folder;
    }
    return out;
}

QString SingleFileExport::imagesFolderName(QStringView fileName)
{
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the last extension goes: "Plan.v2.md" gives "Plan.v2", while ".md" stays whole.
    QStringView stem = dot > 0 ? fileName.first(dot) : fileName;
    return fitFolderName(stem.isEmpty() ? QStringView(u"comments") : stem, u" images");
}

QString SingleFileExport::defaultFileName(QStringView title)
{
    QString safe;
    for (const char32_t scalar : title.toUcs4()) {
        if (isUnsafeInFileName(scalar) || isWhiteSpace(scalar)) {
            safe += u' ';
        } else {
            safe += QString::fromUcs4(&scalar, 1);
        }
    }
    // Runs of replaced characters shrink to one space: "Plan: A/B" becomes "Plan A B".
    QString name = safe.split(u' ', Qt::SkipEmptyParts).join(u' ');
    while (name.startsWith(u'.')) {
        name.remove(0, 1);
    }
    if (name.isEmpty()) {
        name = QStringLiteral("Comments");
    }
    return name + QStringLiteral(".md");
}

} // namespace plim
