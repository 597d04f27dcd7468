#include "app/commenting/ChecklistWatcher.h"

#include "comments/CommentStore.h"
#include "model/Error.h"
#include "platform/Clock.h"
#include "platform/FolderEvents.h"

#include <QFileInfo>

#include <algorithm>

namespace plim {

ChecklistWatcher::ChecklistWatcher(CommentStore& store, FolderEvents& folderEvents,
    Scheduler& scheduler, const Clock& clock, double debounceInterval)
    : m_store(store)
    , m_folderEvents(folderEvents)
    , m_scheduler(scheduler)
    , m_clock(clock)
    , m_debounce(debounceInterval)
{
}

ChecklistWatcher::~ChecklistWatcher()
{
    stop();
}

void ChecklistWatcher::watch(const std::optional<QString>& folder)
{
    if (!folder) {
        if (m_watchedPath) {
            stop();
        }
        return;
    }
    // Both the link and its target name the same folder; compare the target so a second ask by
    // the other name does not restart the watch.
    QString resolved = QFileInfo(*folder).canonicalFilePath();
    if (resolved.isEmpty()) {
        resolved = QFileInfo(*folder).absoluteFilePath();
    }
    if (m_watchedPath == resolved) {
        return;
    }
    stop();
    m_watchedPath = resolved;
    m_filter.setBaseline(checklistBytes());
    // An unwatchable folder stays recorded: no events arrive until another folder is asked for.
    m_stream = m_folderEvents.watch(resolved, [this] { noteEvent(); });
}

void ChecklistWatcher::stop()
{
    m_pendingFire.cancel();
    m_pendingFire = {};
    m_debounce.reset();
    m_stream.reset();
    m_watchedPath.reset();
}

void ChecklistWatcher::resetBaseline()
{
    m_filter.setBaseline(checklistBytes());
}

void ChecklistWatcher::noteEvent()
{
    m_debounce.record(m_clock.now());
    scheduleFire();
}

void ChecklistWatcher::scheduleFire()
{
    m_pendingFire.cancel();
    m_pendingFire = {};
    const auto fireDate = m_debounce.fireDate();
    if (!fireDate) {
        return;
    }
    const double delay
        = std::max(0.0, fireDate->secondsSince1970 - m_clock.now().secondsSince1970);
    // The handle is cancelled when the watcher stops or goes, so the task never reaches a
    // watcher that is gone.
    m_pendingFire = m_scheduler.main().postAfter(delay, [this] { fire(); });
}

void ChecklistWatcher::fire()
{
    m_pendingFire = {};
    if (!m_debounce.fireIfDue(m_clock.now())) {
        scheduleFire();
        return;
    }
    reconcileIfExternal();
}

QStringList ChecklistWatcher::reconcileNow()
{
    m_pendingFire.cancel();
    m_pendingFire = {};
    m_debounce.reset();
    return reconcileIfExternal();
}

QStringList ChecklistWatcher::reconcileIfExternal()
{
    if (!m_filter.isExternalChange(checklistBytes())) {
        return {};
    }
    QStringList changed;
    try {
        changed = m_store.reconcileChecklist();
    } catch (const Error& error) {
        // No open session, a checklist refused (too large, not a file), or the save of the
        // read-back statuses failed: the content just read stays the baseline, and the next edit
        // is compared with it.
        if (m_onFailure) {
            m_onFailure(error.message());
        }
        return {};
    }
    // The store rewrites comments.md when statuses changed; that rewrite is the program's own.
    m_filter.setBaseline(checklistBytes());
    if (!changed.isEmpty() && m_onReconciled) {
        m_onReconciled(changed);
    }
    return changed;
}

std::optional<QByteArray> ChecklistWatcher::checklistBytes() const
{
    // Read as the store reads it: a huge file or a pipe in its place is not read here either.
    return m_store.checklistBytes();
}

} // namespace plim
