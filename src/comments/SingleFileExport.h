#pragma once

#include "comments/CommentSession.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace plim {

// A session exported as one Markdown file with a folder of its pictures beside it, described
// before anything is written. Pure; any thread.
struct SingleFileExport {
    struct ImageCopy {
        QString source; // relative to the session folder, as the comment stored it ("img/03.png")
        QString destination; // relative to the Markdown file's folder ("Review images/03.png")

        bool operator==(const ImageCopy&) const = default;
    };

    QString markdown; // the whole file
    std::optional<QString> imagesDirectory; // none when no picture is copied
    QList<ImageCopy> images; // in the order of the comments

    bool operator==(const SingleFileExport&) const = default;

    // The comments (only the open ones unless `includeDone`) rendered under the session's title,
    // their pictures pointing into the pictures folder beside `fileName`. A comment whose picture
    // `pictureExists` denies (or whose path is not of the store's own form) loses its image line.
    static SingleFileExport make(const CommentSession& session, const QString& fileName, bool includeDone,
        const std::function<bool(const QString& relativePath)>& pictureExists);

    // The file name without its extension (or "comments" when nothing is left) and " images",
    // cut to fit a folder name: "Review.md" → "Review images".
    static QString imagesFolderName(QStringView fileName);

    // The proposed file name for a title: the title made safe for file names, "Comments" when
    // nothing is left, and ".md".
    static QString defaultFileName(QStringView title);
};

} // namespace plim
