/*
 * Copies what the bar shows out of the comment store and announces it with changed(). refresh()
 * takes the snapshot, so the title and counts are as old as its last call. The buttons' methods
 * read the store afresh when they need the comments themselves, and reach the rest of the program
 * through m_actions. Callbacks that may come after the model is gone test m_alive first.
 */
#include "app/commenting/SessionBarModel.h"

#include "app/commenting/CommentExportSetting.h"
#include "comments/CommentStore.h"
#include "comments/SingleFileExport.h"
#include "platform/Workspace.h"

#include <QDir>

namespace plim {

SessionBarModel::SessionBarModel(Services services, Actions actions, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_actions(std::move(actions))
{
    refresh();
}

SessionBarModel::~SessionBarModel()
{
    *m_alive = false;
    m_copiedReset.cancel();
}

void SessionBarModel::setAimKeycaps(const QStringList& keycaps)
{
    m_aimKeycaps = keycaps;
    emit changed();
}

void SessionBarModel::setConfirmingEnd(bool confirming)
{
    m_confirmingEnd = confirming;
    emit changed();
}

void SessionBarModel::refresh()
{
    const auto& session = m_services.store.session();
    m_title = session ? std::optional(session->title) : std::nullopt;
    m_total = session ? std::int64_t(session->comments.size()) : 0;
    m_open = session ? std::int64_t(session->openCount()) : 0;
    // Without this, a question left standing would greet the next session.
    if (!session) {
        m_confirmingEnd = false;
    }
    emit changed();
}

void SessionBarModel::copyAll()
{
    if (!m_title) {
        return;
    }
    const bool includeDone = CommentExportSetting::includeDone(m_services.defaults);
    if (m_actions.copy) {
        m_actions.copy(m_services.store.markdown(includeDone));
    }
    m_copied = true;
    // A second press restarts the wait: pressed at 0 and at 1 s, the mark clears at 2.4 s, not at
    // 1.4 s.
    m_copiedReset.cancel();
    std::weak_ptr<bool> alive = m_alive;
    m_copiedReset = m_services.main.postAfter(copiedSeconds, [this, alive] {
        const auto live = alive.lock();
        if (live && *live) {
            m_copied = false;
            emit changed();
        }
    });
    emit changed();
}

void SessionBarModel::exportSession()
{
    if (!m_title || !m_services.chooseFile) {
        return;
    }
    const QString name = SingleFileExport::defaultFileName(*m_title);
    const QString proposed = m_services.startFolder ? QDir(*m_services.startFolder).filePath(name) : name;
    std::weak_ptr<bool> alive = m_alive;
    m_services.chooseFile(proposed, [this, alive](std::optional<QString> file) {
        const auto live = alive.lock();
        if (live && *live && file) {
            finishExport(*file);
        }
    });
}

void SessionBarModel::finishExport(const QString& file)
{
    // Read once the file has been chosen, so a change of the setting while the dialog was open
    // counts.
    const bool includeDone = CommentExportSetting::includeDone(m_services.defaults);
    CommentExportSetting::exportAndReport(m_services.store, m_services.workspace, m_actions.notify, includeDone,
        [&] { return m_services.store.exportSingleFile(file, includeDone); });
}

void SessionBarModel::confirmEnd()
{
    // The question is taken down before the session is ended, so listeners are back on the normal
    // row first.
    m_confirmingEnd = false;
    emit changed();
    if (m_actions.endSession) {
        m_actions.endSession();
    }
}

void SessionBarModel::openPanel()
{
    if (m_actions.openPanel) {
        m_actions.openPanel();
    }
}

} // namespace plim
