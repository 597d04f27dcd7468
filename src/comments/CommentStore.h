#pragma once

#include "comments/Comment.h"
#include "comments/CommentFileSystem.h"
#include "comments/CommentSession.h"
#include "comments/CommentStatus.h"
#include "comments/CommentStoreError.h"
#include "comments/CommentTarget.h"
#include "model/Date.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AppPaths;
class Clock;
class LocalCommentFileSystem;

// Keeps comment sessions on disk, one folder per session under `root`, and holds at most one
// open session. Every change is written through at once: comments.json (the session's truth),
// then comments.md (the checklist other tools read and tick), with the pictures in img/.
//
// Each change is built on a copy, saved, and only then becomes the open session, so the open
// session always equals what was last saved. Failures: CommentStoreError for the store's own
// cases, CommentFileError from the file system and JsonWriteError from encoding pass through
// unchanged; the store shows and logs nothing. Not thread-safe: main thread only, synchronous.
// Folders it makes are private to the user (0700), files 0600.
class CommentStore {
public:
    static inline const QString defaultTitle = QStringLiteral("Comments");
    static inline const QString jsonFileName = QStringLiteral("comments.json");
    static inline const QString markdownFileName = QStringLiteral("comments.md");
    static inline const QString imageFolderName = QStringLiteral("img");

    // "comments/" under the data root.
    static QString defaultRoot(const AppPaths& paths);

    // Touches no file; `root` is created with its parents by the first save. The clock and the
    // file system must outlive the store. `timeZone` gives the local time of folder names.
    CommentStore(const QString& root, const Clock& clock, CommentFileSystem& fileSystem,
        const QTimeZone& timeZone = QTimeZone::systemTimeZone());
    // The same on the local disk.
    CommentStore(const QString& root, const Clock& clock);
    ~CommentStore();
    CommentStore(const CommentStore&) = delete;
    CommentStore& operator=(const CommentStore&) = delete;

    // Absolute, ends with "/".
    const QString& root() const { return m_root; }
    const std::optional<CommentSession>& session() const { return m_session; }

    // root/‹open session id›/ and its comments.md; none when no session is open. Local paths.
    std::optional<QString> sessionFolderURL() const;
    std::optional<QString> checklistURL() const;

    // A new session titled `title` (trimmed; "Comments" when empty) in a new folder; it becomes
    // the open one. Throws invalidTitle, file errors.
    CommentSession newSession(const std::optional<QString>& title = std::nullopt);
    // Throws invalidSessionID, sessionMissing.
    void openSession(const QString& id);
    void closeSession() { m_session.reset(); }
    // Every session that loads under the root, newest first (equal times: greater id first).
    // Never throws: what cannot be read is left out.
    QList<CommentSession> pastSessions();

    // A session folder whose comments.json is there but no longer reads (damaged, cut short,
    // refused by the file system): shown to the user with its path rather than dropped.
    struct DamagedSession {
        QString folder; // absolute, ends with "/"
        QString reason;
        bool operator==(const DamagedSession&) const = default;
    };
    // The sessions as pastSessions gives them, and the damaged ones by folder name. Never throws.
    struct PastSessions {
        QList<CommentSession> sessions;
        QList<DamagedSession> damaged;
    };
    PastSessions readPastSessions();

    // Adds an open comment numbered `nextNumber`, with the picture (PNG bytes) at
    // img/‹NN›.png. Throws noSession, file errors.
    Comment addComment(const QString& text, const CommentTarget& target,
        const std::optional<QByteArray>& image = std::nullopt);
    // Throw noSession, notFound, file errors. A value equal to the old one still counts as a
    // change (updatedAt moves, both files are written).
    void updateText(const QString& id, const QString& text);
    void setStatus(const QString& id, CommentStatus status);
    // Numbers are never given again. The picture goes after the save; failing to remove it is
    // ignored. Throws noSession, notFound, file errors.
    void deleteComment(const QString& id);

    // The open session's checklist (only its open comments unless `includeDone`); empty text
    // when no session is open.
    QString markdown(bool includeDone) const;

    // Applies the ticks of comments.md to the statuses and saves when any changed. An absent or
    // non-UTF-8 file changes nothing; one that is refused (larger than the file system reads,
    // not a regular file) changes nothing and throws its file error. The ids of the changed
    // comments, in session order. Throws noSession, that file error, file errors of the save.
    QStringList reconcileChecklist();
    // The open session's comments.md as it is now, read as the store reads it; none when no
    // session is open or the file is absent or refused.
    std::optional<QByteArray> checklistBytes() const;

    // A new folder in `destinationFolder`, named after the title (" 2", " 3" … when taken),
    // holding comments.json, comments.md and the pictures. Gives the folder (ending with "/").
    // On a failure after the folder was made, the folder goes again. Throws noSession, file
    // errors.
    QString exportSession(const QString& destinationFolder, bool includeDone);
    // One Markdown file plus "‹stem› images/" beside it; gives `file`. Pictures are copied first,
    // the file written last. Throws noSession, file errors.
    QString exportSingleFile(const QString& file, bool includeDone);

    // Supporting operations.

    // Throws invalidTitle for ".", "..", or a title holding "/", "\" or NUL.
    static QString validatedTitle(const std::optional<QString>& title);
    // A name safe for a folder: "/", ":", "\" and control characters become spaces, runs of
    // spaces collapse, leading dots go, at most 80 user-perceived characters, `fallback` when
    // nothing is left.
    static QString sanitizedName(QStringView name, QStringView fallback = defaultTitle);
    // "yyyy-MM-dd HHmm" in `timeZone`.
    static QString dateStamp(Date date, const QTimeZone& timeZone);
    // The milliseconds since 1970 (rounded down) as 13 digits, "-", the number as 4 digits.
    static QString commentID(std::int64_t number, Date date);

    // The first name, stamp and sanitized title then " 2", " 3" …, that nothing in the root
    // has; every candidate fits a folder name.
    QString uniqueFolderName(Date creation, const QString& title);
    // root/‹id›/; throws invalidSessionID for an empty id, ".", "..", or one holding "/", "\" or
    // NUL.
    QString sessionFolder(const QString& id) const;
    // The session in a folder, or none when its comments.json does not read. The id becomes the
    // folder's name and `nextNumber` rises above the highest number.
    std::optional<CommentSession> loadSession(const QString& folder);
    // Writes comments.json and then comments.md into the session's folder. When comments.md
    // fails, comments.json is put back as it was, so the two never disagree.
    void save(const CommentSession& session);

private:
    const CommentSession& requireSession() const;
    Date wholeSecondNow() const;
    // Makes a new folder in `parent` named `base`, else `base 2`, `base 3` …, never one that
    // appeared in the meantime. Gives the folder's path with a trailing "/".
    QString createUniqueFolder(const QString& parent, const QString& base);
    void changeComment(const QString& id, const std::function<void(Comment&)>& change);
    // The absolute path of a comment's picture when `relativePath` is of the store's own form and
    // lies in a real img folder of `folder` (not a link that leads elsewhere); none otherwise.
    std::optional<QString> picturePath(const QString& folder, const std::optional<QString>& relativePath);
    // The picture's path when a regular file is there.
    std::optional<QString> existingPicture(const QString& folder, const std::optional<QString>& relativePath);

    std::unique_ptr<LocalCommentFileSystem> m_ownFileSystem;
    QString m_root;
    std::optional<CommentSession> m_session;
    const Clock& m_clock;
    CommentFileSystem& m_fileSystem;
    QTimeZone m_timeZone;
};

} // namespace plim
