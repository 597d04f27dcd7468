/*
 * Carries changes between the open session in memory and its folder on disk. A change starts from
 * requireSession's session, is made on a copy and goes through save; m_session is assigned only
 * once save has returned, so an exception leaves the open session untouched. Ticks travel the
 * other way: reconcileChecklist reads comments.md and turns them into statuses. loadSession serves
 * both opening a session and listing past ones, and picturePath yields the paths at which pictures
 * are written and removed.
 */
#include "comments/CommentStore.h"

#include "comments/CommentImagePath.h"
#include "comments/CommentJson.h"
#include "comments/CommentMarkdown.h"
#include "comments/LocalCommentFileSystem.h"
#include "model/AppPaths.h"
#include "platform/Clock.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace plim {

namespace {

// A relative path is resolved against the working directory once, at construction, so a later
// change of directory does not move the root. From "/home", "data/x/../notes" becomes
// "/home/data/notes/". The slash test matters for "/", which cleanPath leaves with its slash.
QString absoluteFolder(const QString& path)
{
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!folder.endsWith(u'/')) {
        folder.append(u'/');
    }
    return folder;
}

// The text of comments.md, or none when it is not valid UTF-8.
std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // A byte-order mark that an editor put in front is no part of the first line.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoding runs during this conversion to QString, so hasError() means something only
    // after it. Stateless makes a sequence cut short at the end an error instead of keeping it for
    // a next call.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

CommentStatus statusOf(CommentMarkdown::Tick tick)
{
    return tick == CommentMarkdown::Tick::done ? CommentStatus::done : CommentStatus::open;
}

} // namespace

QString CommentStore::defaultRoot(const AppPaths& paths)
{
    return paths.root + QStringLiteral("comments/");
}

CommentStore::CommentStore(
    const QString& root, const Clock& clock, CommentFileSystem& fileSystem, const QTimeZone& timeZone)
    : m_root(absoluteFolder(root))
    , m_clock(clock)
    , m_fileSystem(fileSystem)
    , m_timeZone(timeZone)
{
}

// m_ownFileSystem is declared before m_fileSystem in the class, so the object exists when the
// reference is bound to it. Members are initialised in declaration order, whatever the order
// written here, so moving either declaration could bind the reference through an empty pointer.
CommentStore::CommentStore(const QString& root, const Clock& clock)
    : m_ownFileSystem(std::make_unique<LocalCommentFileSystem>())
    , m_root(absoluteFolder(root))
    , m_clock(clock)
    , m_fileSystem(*m_ownFileSystem)
    , m_timeZone(QTimeZone::systemTimeZone())
{
}

// Defined here, where LocalCommentFileSystem is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
CommentStore::~CommentStore() = default;

std::optional<QString> CommentStore::sessionFolderURL() const
{
    if (!m_session) {
        return std::nullopt;
    }
    return sessionFolder(m_session->id);
}

std::optional<QString> CommentStore::checklistURL() const
{
    if (!m_session) {
        return std::nullopt;
    }
    return sessionFolder(m_session->id) + markdownFileName;
}

// The reference points into m_session and goes stale when the session is closed or replaced; the
// changing methods copy from it at once.
const CommentSession& CommentStore::requireSession() const
{
    if (!m_session) {
        throw CommentStoreError::noSession();
    }
    return *m_session;
}

// Rounds down, not to the nearest second: 12.9 becomes 12.
Date CommentStore::wholeSecondNow() const
{
    return Date { std::floor(m_clock.now().secondsSince1970) };
}

// The title is checked before any folder is made, so a refused title leaves the disk alone. When a
// later step throws, the session that was open before stays open.
CommentSession CommentStore::newSession(const std::optional<QString>& title)
{
    const QString validTitle = validatedTitle(title);
    const Date creation = wholeSecondNow();
    m_fileSystem.makeFolders(m_root);
    const QString base = dateStamp(creation, m_timeZone) + u' ' + sanitizedName(validTitle);
    const QString folder = createUniqueFolder(m_root, base);
    // The id comes from the folder really made, which may carry a suffix such as " 2", because
    // sessionFolder leads from the id back to the folder.
    const QString id = QDir(folder).dirName();
    const CommentSession session { id, validTitle, creation, creation, {}, 1 };
    save(session);
    m_session = session;
    return session;
}

// A failed load throws before m_session is assigned, so the session already open stays open.
void CommentStore::openSession(const QString& id)
{
    const QString folder = sessionFolder(id);
    std::optional<CommentSession> loaded = loadSession(folder);
    if (!loaded) {
        throw CommentStoreError::sessionMissing(id);
    }
    m_session = std::move(loaded);
}

QList<CommentSession> CommentStore::pastSessions()
{
    return readPastSessions().sessions;
}

CommentStore::PastSessions CommentStore::readPastSessions()
{
    QStringList names;
    try {
        names = m_fileSystem.folderEntries(m_root);
    } catch (const CommentFileError&) {
        return {};
    }
    // The damaged list keeps this name order; the sessions are sorted again below.
    names.sort();
    PastSessions past;
    for (const QString& name : names) {
        if (name.startsWith(u'.')) {
            continue;
        }
        const QString folder = m_root + name + u'/';
        if (std::optional<CommentSession> session = loadSession(folder)) {
            past.sessions.append(std::move(*session));
            continue;
        }
        // A folder without the file is no session (nor anything this store made).
        const QString file = folder + jsonFileName;
        if (m_fileSystem.entryKind(folder) != FileEntryKind::folder
            || m_fileSystem.entryKind(file) == FileEntryKind::none) {
            continue;
        }
        QString reason = QStringLiteral("%1 does not read as a comment session").arg(jsonFileName);
        // loadSession gives none both for a failed read and for content that does not decode.
        // Reading again tells them apart: if this read succeeds, the reason set above stands,
        // otherwise the file system's message replaces it.
        try {
            m_fileSystem.readFile(file);
        } catch (const CommentFileError& error) {
            reason = error.message();
        }
        past.damaged.append({ folder, reason });
    }
    // Sessions made by this store start on whole seconds, so equal times can occur; comparing ids
    // then keeps the order the same from call to call.
    std::sort(past.sessions.begin(), past.sessions.end(), [](const CommentSession& a, const CommentSession& b) {
        if (a.createdAt != b.createdAt) {
            return a.createdAt > b.createdAt;
        }
        return a.id > b.id;
    });
    return past;
}

std::optional<CommentSession> CommentStore::loadSession(const QString& folder)
{
    const QString folderPath = folder.endsWith(u'/') ? folder : folder + u'/';
    QByteArray bytes;
    try {
        bytes = m_fileSystem.readFile(folderPath + jsonFileName);
    } catch (const CommentFileError&) {
        return std::nullopt;
    }
    std::optional<CommentSession> session = CommentJson::decode(bytes);
    if (!session) {
        return std::nullopt;
    }
    const QString name = QDir(folderPath).dirName();
    // The folder's name wins over the stored id. save derives its target from the id, so after a
    // folder is renamed or copied, the old id would send changes to another folder.
    if (session->id != name) {
        session->id = name;
    }
    // A stored nextNumber of 3 with a highest comment number of 7 becomes 8, so no number is given
    // twice. A stored 9 stays 9, because the comments that had the higher numbers may have been
    // deleted.
    std::int64_t highest = 0;
    for (const Comment& comment : session->comments) {
        highest = std::max(highest, comment.number);
    }
    // The reader keeps numbers below the largest integer, so this cannot wrap.
    session->nextNumber = std::max(session->nextNumber, highest + 1);
    return session;
}

void CommentStore::save(const CommentSession& session)
{
    const QString folder = sessionFolder(session.id);
    // Both documents are built before the disk is touched, so an encoding failure leaves both
    // files as they were.
    const QByteArray json = CommentJson::encode(session);
    const QByteArray checklist = CommentMarkdown::render(session.title, session.comments).toUtf8();
    const QString jsonPath = folder + jsonFileName;
    m_fileSystem.makeFolders(folder);

    // Stays none when there is no comments.json yet; undoing the write then means removing the new
    // file rather than restoring old bytes.
    std::optional<QByteArray> previous;
    try {
        previous = m_fileSystem.readFile(jsonPath);
    } catch (const CommentFileError& error) {
        // Without the old content a failed checklist could not be undone; only "nothing there
        // yet" is fine.
        if (error.code() != ENOENT) {
            throw;
        }
    }
    m_fileSystem.writeFile(jsonPath, json);
    try {
        m_fileSystem.writeFile(folder + markdownFileName, checklist);
    } catch (...) {
        // comments.json must not move ahead of the checklist other tools read and tick.
        try {
            if (previous) {
                m_fileSystem.writeFile(jsonPath, *previous);
            } else {
                m_fileSystem.removeFile(jsonPath);
            }
        } catch (const CommentFileError&) {
            // The checklist's own failure is the one to report.
        }
        // The inner handler has ended by now, so this rethrows the checklist's failure and not one
        // from the restoring.
        throw;
    }
}

// The picture is written before the save, so comments.json does not name a picture that has yet to
// be written. If the save fails, the picture is removed again and the number stays unused.
Comment CommentStore::addComment(
    const QString& text, const CommentTarget& target, const std::optional<QByteArray>& image)
{
    CommentSession copy = requireSession();
    // Checked before anything is written, and it keeps number + 1 below from overflowing.
    if (copy.nextNumber >= CommentJson::largestNextNumber) {
        throw CommentFileError(
            QStringLiteral("No comment number left in session %1").arg(copy.id), EOVERFLOW);
    }
    const Date creation = wholeSecondNow();
    const std::int64_t number = copy.nextNumber;
    const std::optional<QString> imagePath
        = image ? std::optional(CommentImagePath::forNumber(number)) : std::nullopt;
    // The id is given the clock's time with its fraction, unlike the dates, which are whole
    // seconds.
    const QString id = commentID(number, m_clock.now());
    const Comment comment { id, number, text, target, imagePath, CommentStatus::open, creation, creation };
    copy.comments.append(comment);
    copy.nextNumber = number + 1;
    copy.updatedAt = creation;

    std::optional<QString> pictureFile;
    if (image) {
        const QString folder = sessionFolder(copy.id);
        m_fileSystem.makeFolders(folder + imageFolderName);
        // picturePath looks at img after makeFolders has run; if it is still no folder, the add
        // ends here with nothing written.
        pictureFile = picturePath(folder, imagePath);
        if (!pictureFile) {
            throw CommentFileError(
                QStringLiteral("The picture folder of session %1 is not a folder").arg(copy.id), ENOTDIR);
        }
        m_fileSystem.writeFile(*pictureFile, *image);
    }
    try {
        save(copy);
    } catch (...) {
        if (pictureFile) {
            try {
                m_fileSystem.removeFile(*pictureFile);
            } catch (const CommentFileError&) {
                // An orphan picture is harmless; the next add with this number replaces it.
            }
        }
        throw;
    }
    m_session = std::move(copy);
    return comment;
}

void CommentStore::changeComment(const QString& id, const std::function<void(Comment&)>& change)
{
    CommentSession copy = requireSession();
    // The non-const begin() detaches the copied list from the one it shares with m_session, so
    // edits through the iterator reach only the copy.
    const auto found = std::find_if(
        copy.comments.begin(), copy.comments.end(), [&](const Comment& comment) { return comment.id == id; });
    if (found == copy.comments.end()) {
        throw CommentStoreError::notFound(id);
    }
    const Date now = wholeSecondNow();
    change(*found);
    // Set after the callback, so the time holds whatever the callback did to the comment.
    found->updatedAt = now;
    copy.updatedAt = now;
    save(copy);
    m_session = std::move(copy);
}

void CommentStore::updateText(const QString& id, const QString& text)
{
    changeComment(id, [&](Comment& comment) { comment.text = text; });
}

void CommentStore::setStatus(const QString& id, CommentStatus status)
{
    changeComment(id, [&](Comment& comment) { comment.status = status; });
}

void CommentStore::deleteComment(const QString& id)
{
    CommentSession copy = requireSession();
    const auto found = std::find_if(
        copy.comments.begin(), copy.comments.end(), [&](const Comment& comment) { return comment.id == id; });
    if (found == copy.comments.end()) {
        throw CommentStoreError::notFound(id);
    }
    // Copied out because erase invalidates the iterator, and the path is still needed after the
    // save.
    const std::optional<QString> image = found->image;
    copy.comments.erase(found);
    copy.updatedAt = wholeSecondNow();
    save(copy);
    m_session = std::move(copy);
    // Removed only once the save has succeeded; a failed save keeps both the comment and its
    // picture.
    if (const std::optional<QString> picture = picturePath(sessionFolder(m_session->id), image)) {
        try {
            m_fileSystem.removeFile(*picture);
        } catch (const CommentFileError&) {
            // Left as an orphan file; the comment itself is gone.
        }
    }
}

QString CommentStore::markdown(bool includeDone) const
{
    if (!m_session) {
        return {};
    }
    return CommentMarkdown::renderSession(*m_session, includeDone);
}

std::optional<QByteArray> CommentStore::checklistBytes() const
{
    const std::optional<QString> path = checklistURL();
    if (!path) {
        return std::nullopt;
    }
    try {
        return m_fileSystem.readFile(*path);
    } catch (const CommentFileError&) {
        return std::nullopt;
    }
}

// Only comments of the open session are looked up, so ticks for unknown numbers are ignored and
// comments without a checklist line keep their status. With comment 3 open, "- [x] #3" makes it
// done and returns its id; a second run finds no difference and writes nothing.
QStringList CommentStore::reconcileChecklist()
{
    CommentSession copy = requireSession();
    QByteArray bytes;
    try {
        bytes = m_fileSystem.readFile(sessionFolder(copy.id) + markdownFileName);
    } catch (const CommentFileError& error) {
        // Nothing there is nothing to apply; anything else in its place (a file too large to
        // read, a folder, a pipe) is refused and left unreconciled, for the caller to report.
        if (error.code() == ENOENT) {
            return {};
        }
        throw;
    }
    const std::optional<QString> text = strictUtf8(bytes);
    if (!text) {
        return {};
    }
    const CommentMarkdown::Ticks ticks = CommentMarkdown::ticks(*text);
    const Date now = wholeSecondNow();
    QStringList changed;
    for (Comment& comment : copy.comments) {
        const auto tick = ticks.find(comment.number);
        if (tick == ticks.end() || statusOf(tick->second) == comment.status) {
            continue;
        }
        comment.status = statusOf(tick->second);
        comment.updatedAt = now;
        changed.append(comment.id);
    }
    if (changed.isEmpty()) {
        return {};
    }
    copy.updatedAt = now;
    // This renders comments.md anew as a whole, so other edits in that file do not survive when a
    // tick has changed; without a changed tick the file is left alone.
    save(copy);
    m_session = std::move(copy);
    return changed;
}

// The form of the path is checked before the file system is asked. A result says nothing about
// whether the picture exists: addComment uses it for a file still to be written, and
// existingPicture adds that test.
std::optional<QString> CommentStore::picturePath(
    const QString& folder, const std::optional<QString>& relativePath)
{
    if (!relativePath || !CommentImagePath::isValid(*relativePath)) {
        return std::nullopt;
    }
    if (m_fileSystem.entryKind(folder + imageFolderName) != FileEntryKind::folder) {
        return std::nullopt;
    }
    return folder + *relativePath;
}

std::optional<QString> CommentStore::existingPicture(
    const QString& folder, const std::optional<QString>& relativePath)
{
    std::optional<QString> path = picturePath(folder, relativePath);
    if (!path || m_fileSystem.entryKind(*path) != FileEntryKind::file) {
        return std::nullopt;
    }
    return path;
}

} // namespace plim
