/*
 * Keeps a copy of what the store holds for the panel and emits changed whenever that copy is
 * refreshed or a display setting is altered. Commands that need the session, such as copying,
 * exporting and revealing, check that copy first and do nothing without it. Exporting runs in two
 * halves, with the folder dialog between them, and m_isPresentingDialog is true for that time.
 */
#include "app/commenting/CommentsPanelModel.h"

#include "app/commenting/CommentExportSetting.h"
#include "comments/CommentStore.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace plim {

CommentsPanelModel::CommentsPanelModel(Services services, Actions actions, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_actions(std::move(actions))
{
    reload();
}

CommentsPanelModel::~CommentsPanelModel()
{
    *m_alive = false;
}

std::int64_t CommentsPanelModel::openCount() const
{
    return std::count_if(m_comments.begin(), m_comments.end(),
        [](const Comment& comment) { return comment.status == CommentStatus::open; });
}

void CommentsPanelModel::setAimKeycaps(const QStringList& keycaps)
{
    m_aimKeycaps = keycaps;
    emit changed();
}

// Changes only the flag. Unlike togglePastSessions it reads nothing, so passing true would show
// the past sessions as last read.
void CommentsPanelModel::setShowsPast(bool shows)
{
    m_showsPast = shows;
    emit changed();
}

// Without a session the title and the list become empty, which the view takes as its empty state.
// The stable sort keeps comments with equal numbers in the store's order. Past sessions are read
// again only while they are shown.
void CommentsPanelModel::reload()
{
    const auto& session = m_services.store.session();
    m_title = session ? std::optional(session->title) : std::nullopt;
    m_comments = session ? session->comments : QList<Comment> {};
    std::stable_sort(m_comments.begin(), m_comments.end(),
        [](const Comment& a, const Comment& b) { return a.number < b.number; });
    m_folder = m_services.store.sessionFolderURL();
    if (m_showsPast) {
        readPastSessions();
    }
    emit changed();
}

void CommentsPanelModel::readPastSessions()
{
    const auto& session = m_services.store.session();
    CommentStore::PastSessions past = m_services.store.readPastSessions();
    if (session) {
        // The open session is dropped from the past ones by id, so it is not offered for resuming
        // while it is open.
        past.sessions.removeIf([&](const CommentSession& other) { return other.id == session->id; });
    }
    m_pastSessions = std::move(past.sessions);
    m_damagedSessions = std::move(past.damaged);
}

// Gives none in three cases: the comment has no image, there is no session folder, or the file is
// no longer on disk.
std::optional<QString> CommentsPanelModel::imageURL(const Comment& comment) const
{
    if (!comment.image || !m_folder) {
        return std::nullopt;
    }
    const QString path = QDir(*m_folder).filePath(*comment.image);
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return path;
}

void CommentsPanelModel::copyAll()
{
    const auto& session = m_services.store.session();
    if (!m_title || !session) {
        return;
    }
    const bool includeDone = CommentExportSetting::includeDone(m_services.defaults);
    if (m_actions.copy) {
        m_actions.copy(m_services.store.markdown(includeDone));
    }
    // What was copied, not what the list holds: done comments left out are not counted.
    if (m_actions.notify) {
        m_actions.notify(
            QStringLiteral("Copied ") + CommentExportSetting::commentCount(CommentExportSetting::countIn(*session, includeDone)));
    }
}

void CommentsPanelModel::revealInFiles()
{
    if (!m_folder) {
        return;
    }
    // The checklist is selected when the store has one, otherwise the session folder itself.
    m_services.workspace.activateFileViewerSelecting({ m_services.store.checklistURL().value_or(*m_folder) });
}

void CommentsPanelModel::revealDamaged(const QString& folder)
{
    m_services.workspace.activateFileViewerSelecting({ folder + CommentStore::jsonFileName });
}

void CommentsPanelModel::exportToFolder()
{
    if (!m_title || !m_services.chooseFolder) {
        return;
    }
    // The setting as it is when the user starts the export is the one it uses.
    const bool includeDone = CommentExportSetting::includeDone(m_services.defaults);
    // Raised before the dialog opens, because the panel loses activation to it and would otherwise
    // be hidden.
    m_isPresentingDialog = true;
    // The dialog can outlive this model; a late answer then finds the flag false or gone and is
    // dropped.
    std::weak_ptr<bool> alive = m_alive;
    m_services.chooseFolder([this, alive, includeDone](std::optional<QString> folder) {
        const auto live = alive.lock();
        if (live && *live) {
            finishExport(std::move(folder), includeDone);
        }
    });
}

void CommentsPanelModel::finishExport(std::optional<QString> folder, bool includeDone)
{
    // Lowered before the check for a folder, so that cancelling clears it too. Left set, it would
    // keep the panel from hiding when it loses activation.
    m_isPresentingDialog = false;
    if (!folder) {
        return;
    }
    CommentExportSetting::exportAndReport(m_services.store, m_services.workspace, m_actions.notify, includeDone,
        [&] { return m_services.store.exportSession(*folder, includeDone); });
}

void CommentsPanelModel::togglePastSessions()
{
    m_showsPast = !m_showsPast;
    // Read on opening only; hiding keeps the lists in memory.
    if (m_showsPast) {
        readPastSessions();
    }
    emit changed();
}

} // namespace plim
