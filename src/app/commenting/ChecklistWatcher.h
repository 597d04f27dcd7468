#pragma once

#include "comments/OwnWriteFilter.h"
#include "comments/TrailingDebounce.h"
#include "platform/ObserverToken.h"
#include "platform/Scheduler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace plim {

class Clock;
class CommentStore;
class FolderEvents;

// Notices another program (a person's editor, an agent) ticking items in the open session's
// comments.md and has the store read the ticks back. It watches the session folder, lets a
// burst of file events settle for the debounce interval, and compares comments.md with the bytes
// the program itself last wrote, so its own saves are not taken for edits. Main thread.
class ChecklistWatcher {
public:
    static constexpr double defaultDebounceInterval = 0.25;

    // The store, the folder events, the scheduler and the clock must outlive the watcher.
    ChecklistWatcher(CommentStore& store, FolderEvents& folderEvents, Scheduler& scheduler,
        const Clock& clock, double debounceInterval = defaultDebounceInterval);
    ~ChecklistWatcher();
    ChecklistWatcher(const ChecklistWatcher&) = delete;
    ChecklistWatcher& operator=(const ChecklistWatcher&) = delete;

    // Starts, switches or stops watching. The same folder again (also by another path to it)
    // keeps the running watch. A new folder takes the current comments.md as the program's own.
    void watch(const std::optional<QString>& folder);
    void stop();

    // Takes the current comments.md as the program's own, as after one of its own saves.
    void resetBaseline();

    // Called with the ids of the comments whose status changed by a reconciliation.
    void setOnReconciled(std::function<void(const QStringList&)> onReconciled)
    {
        m_onReconciled = std::move(onReconciled);
    }

    // Called with the reason when an edit made outside could not be read back (a checklist
    // refused as too large or not a file) or its statuses could not be saved.
    void setOnFailure(std::function<void(const QString&)> onFailure) { m_onFailure = std::move(onFailure); }

    // Reads an edit made outside since the program last wrote comments.md back into the store
    // now, instead of at the end of the debounce. Whoever is about to change the store calls
    // it first: the store rewrites comments.md from the session, and ticks made within the
    // debounce window would otherwise be overwritten before they were read. Gives the changed
    // ids (also passed to the reconciled callback).
    QStringList reconcileNow();

    // Resolved path of the watched folder; none when idle.
    const std::optional<QString>& watchedPath() const { return m_watchedPath; }
    bool isFirePending() const { return m_pendingFire.isValid() && !m_pendingFire.isCancelled(); }

private:
    void noteEvent();
    void scheduleFire();
    void fire();
    // Compares with the baseline and reconciles when the bytes are not the program's own.
    QStringList reconcileIfExternal();
    std::optional<QByteArray> checklistBytes() const;

    CommentStore& m_store;
    FolderEvents& m_folderEvents;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    TrailingDebounce m_debounce;
    OwnWriteFilter m_filter;
    ObserverToken m_stream;
    std::optional<QString> m_watchedPath;
    TaskHandle m_pendingFire;
    std::function<void(const QStringList&)> m_onReconciled;
    std::function<void(const QString&)> m_onFailure;
};

} // namespace plim
