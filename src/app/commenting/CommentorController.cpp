/*
 * Carries comments from the editor into the store and keeps the pins, the open count and the
 * checklist watcher in step with it. A new comment goes from begin() through the editor to
 * saveComment(), which waits for the screenshot before it writes; a failure reopens the editor
 * with the text. Changes to existing comments run through changeComment(). Writes follow one
 * order: beforeWrite() reads outside ticks, the store changes, then announce() tells everyone. The
 * store holds the open session, and the defaults remember its id between runs.
 */
#include "app/commenting/CommentorController.h"

#include "model/RoleWords.h"

#include "app/commenting/ChecklistWatcher.h"
#include "app/commenting/CommentPinsOverlay.h"
#include "comments/CommentStore.h"
#include "model/Error.h"
#include "platform/Defaults.h"
#include "platform/Log.h"

#include <utility>

namespace plim {

namespace {

    const QString category = QStringLiteral("comments");
    const QString saveFailedText = QStringLiteral("Couldn't save the comment.");
    const QString changeFailedText = QStringLiteral("Couldn't save that change.");
    const QString openFailedText = QStringLiteral("Couldn't open that session.");
    const QString offScreenText = QStringLiteral("That element isn't on screen right now.");

    QString describe(const std::exception& error)
    {
        return QString::fromUtf8(error.what());
    }

} // namespace

CommentorController::CommentorController(Services services, QObject* parent)
    : QObject(parent)
    , m_store(services.store)
    , m_defaults(services.defaults)
    , m_log(services.log)
    , m_editor(services.editor)
    , m_toast(std::move(services.toast))
    , m_screenshot(std::move(services.screenshot))
    , m_pins(services.pins)
    , m_ringFlash(std::move(services.ringFlash))
{
    if (m_pins) {
        // The overlay holds this callback and may outlast the controller, so the callback checks a
        // weak token before it uses `this`.
        std::weak_ptr<bool> alive = m_alive;
        m_pins->onOpen = [this, alive](const QString& id) {
            if (alive.lock() && *alive.lock()) {
                editComment(id);
            }
        };
    }
}

CommentorController::~CommentorController()
{
    *m_alive = false;
}

void CommentorController::setChecklistWatcher(ChecklistWatcher* watcher)
{
    m_watcher = watcher;
    if (m_watcher) {
        // Ticks read back change statuses: the count and everyone showing the comments follow.
        std::weak_ptr<bool> alive = m_alive;
        // Calls reload() and emits directly instead of using announce(), which would aim the
        // watcher again and reset its baseline from within its own callback.
        m_watcher->setOnReconciled([this, alive](const QStringList&) {
            if (alive.lock() && *alive.lock()) {
                reload();
                emit commentsChanged();
            }
        });
        m_watcher->watch(m_store.sessionFolderURL());
    }
}

// Joins the kind of target and its name: a region in Notes gives "Region · Notes". An element
// gives its role's word and its label, or the word alone when the label is missing or empty.
QString CommentorController::summaryOf(const CommentTarget& target) const
{
    if (target.isRegion) {
        return QStringLiteral("Region · ") + target.app;
    }
    const QString role = RoleWords::name(target.role);
    if (target.label && !target.label->isEmpty()) {
        return role + QStringLiteral(" · ") + *target.label;
    }
    return role;
}

void CommentorController::begin(PendingComment pending)
{
    CommentEditorRequest request;
    request.summary = summaryOf(pending.target);
    request.frame = pending.target.frame;
    std::weak_ptr<bool> alive = m_alive;
    // The pending comment is captured by value because the editor keeps the request after begin()
    // has returned.
    request.save = [this, alive, pending](const QString& text) {
        if (alive.lock() && *alive.lock()) {
            saveComment(pending, text);
        }
    };
    // Cancelling a new comment drops its screenshot; nothing was written, nothing is said.
    request.cancel = [image = pending.image] {
        if (image) {
            image->cancel();
        }
    };
    m_editor.show(std::move(request));
}

void CommentorController::saveComment(PendingComment pending, const QString& text)
{
    if (!pending.image) {
        failSave(pending, text, QStringLiteral("no screenshot"));
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The screenshot keeps its waiter until it finishes, and one that never does would keep
    // itself alive through the waiter's copy of it: the waiter holds everything but the picture.
    const std::shared_ptr<CommentScreenshot> image = std::exchange(pending.image, nullptr);
    // Runs at once when the picture is already there, otherwise later from finish(). A cancelled
    // screenshot never calls back, so nothing is written then.
    image->whenDone([this, alive, pending, text](const std::optional<QByteArray>& png) {
        const auto live = alive.lock();
        if (!live || !*live) {
            return;
        }
        if (!png) {
            failSave(pending, text, QStringLiteral("the screenshot failed"));
            return;
        }
        try {
            // A session has to be open before beforeWrite(), which does nothing without one. In
            // this order a session reopened just now also has its outside ticks read before the
            // comment is added.
            ensureSession();
            beforeWrite();
            const Comment comment = m_store.addComment(text, pending.target, *png);
            // Gives the overlay the new list of comments before track() ties the new one to its
            // element.
            announce();
            if (m_pins && pending.element && pending.anchor) {
                m_pins->track(comment.id, *pending.element, *pending.anchor);
            }
            m_log.write(LogLevel::info, category,
                QStringLiteral("comment #%1 added with screenshot").arg(comment.number));
        } catch (const std::exception& error) {
            failSave(pending, text, describe(error));
        }
    });
}

// Both paths here leave `pending` without a picture: it was missing from the start or was moved
// out before the wait. That is why the new request saves through retrySave(), which captures
// again, and has no screenshot to cancel.
void CommentorController::failSave(
    const PendingComment& pending, const QString& text, const QString& reason)
{
    m_log.write(LogLevel::error, category, QStringLiteral("comment add failed: %1").arg(reason));
    if (m_toast) {
        m_toast(saveFailedText, ToastOverlay::Style::warning);
    }
    // The user keeps what they typed; saving again takes a new picture of the same frame.
    CommentEditorRequest request;
    request.summary = summaryOf(pending.target);
    request.frame = pending.target.frame;
    request.text = text;
    std::weak_ptr<bool> alive = m_alive;
    request.save = [this, alive, pending](const QString& edited) {
        if (alive.lock() && *alive.lock()) {
            retrySave(pending, edited);
        }
    };
    m_editor.show(std::move(request));
}

void CommentorController::retrySave(PendingComment pending, const QString& text)
{
    auto image = m_screenshot ? m_screenshot(pending.target.frame) : nullptr;
    if (!image) {
        return;
    }
    // From here the save runs like a first one, and another failure comes back through failSave().
    pending.image = std::move(image);
    saveComment(std::move(pending), text);
}

// Tries three sources in order: the session already open, the one stored in the defaults, then a
// new one. The id is stored only once a session is open. An exception that is not caught here
// reaches saveComment(), which reports the save as failed.
void CommentorController::ensureSession()
{
    if (m_store.session()) {
        return;
    }
    if (const auto stored = m_defaults.stringValue(openSessionKey)) {
        try {
            m_store.openSession(*stored);
        } catch (const Error&) {
            // A stored session that is gone: a new one is made below.
        }
    }
    if (!m_store.session()) {
        m_store.newSession();
    }
    m_defaults.set(openSessionKey, m_store.session()->id);
    announce();
}

// Without an open session, or with an id that is not in it, nothing happens.
void CommentorController::editComment(const QString& id)
{
    const auto& session = m_store.session();
    if (!session) {
        return;
    }
    for (const Comment& comment : session->comments) {
        if (comment.id != id) {
            continue;
        }
        CommentEditorRequest request;
        request.number = comment.number;
        request.summary = summaryOf(comment.target);
        request.frame = comment.target.frame;
        // Beside the pin where the element is now, not where it was when commented.
        if (m_pins) {
            if (const auto entry = m_pins->entries().find(id); entry != m_pins->entries().end() && entry->second.shownRect) {
                request.frame = *entry->second.shownRect;
            }
        }
        request.text = comment.text;
        // The callbacks keep the id and not the comment, because the session's list can change
        // while the editor is open.
        std::weak_ptr<bool> alive = m_alive;
        request.save = [this, alive, id](const QString& text) {
            if (alive.lock() && *alive.lock()) {
                updateText(id, text);
            }
        };
        request.remove = [this, alive, id] {
            if (alive.lock() && *alive.lock()) {
                deleteComment(id);
            }
        };
        m_editor.show(std::move(request));
        return;
    }
}

// Needs both a pin that could be flashed and a rectangle where it is shown; if either is missing,
// the user gets the message instead.
void CommentorController::focusComment(const QString& id)
{
    if (m_pins && m_pins->flash(id)) {
        const auto entry = m_pins->entries().find(id);
        if (entry != m_pins->entries().end() && entry->second.shownRect) {
            if (m_ringFlash) {
                m_ringFlash(entry->second.shownRect->insetBy(-3, -3));
            }
            return;
        }
    }
    if (m_toast) {
        m_toast(offScreenText, ToastOverlay::Style::info);
    }
}

// Shared frame for edits, status changes and deletions. The change runs before this returns, so
// callers may capture their arguments by reference.
void CommentorController::changeComment(const std::function<void()>& change)
{
    try {
        // Inside the try, so a failure while reading outside ticks also stops the change and is
        // reported. After a failure nothing is announced.
        beforeWrite();
        change();
    } catch (const std::exception& error) {
        m_log.write(LogLevel::error, category,
            QStringLiteral("comment change failed: %1").arg(describe(error)));
        if (m_toast) {
            m_toast(changeFailedText, ToastOverlay::Style::warning);
        }
        return;
    }
    announce();
}

void CommentorController::updateText(const QString& id, const QString& text)
{
    changeComment([&] { m_store.updateText(id, text); });
}

void CommentorController::setStatus(const QString& id, CommentStatus status)
{
    changeComment([&] { m_store.setStatus(id, status); });
}

void CommentorController::deleteComment(const QString& id)
{
    changeComment([&] { m_store.deleteComment(id); });
}

void CommentorController::restoreOpenSession()
{
    const auto stored = m_defaults.stringValue(openSessionKey);
    if (!stored) {
        return;
    }
    try {
        m_store.openSession(*stored);
    } catch (const Error&) {
        // Forgets an id that cannot be opened, so the next start does not try it again.
        m_defaults.remove(openSessionKey);
        return;
    }
    if (m_watcher) {
        m_watcher->watch(m_store.sessionFolderURL());
    }
    // Updates the count and the pins but does not emit commentsChanged.
    reload();
}

void CommentorController::resumeSession(const QString& id)
{
    try {
        m_store.openSession(id);
    } catch (const Error&) {
        if (m_toast) {
            m_toast(openFailedText, ToastOverlay::Style::warning);
        }
        return;
    }
    // Stored only after the session has opened; a failed resume leaves the remembered id as it
    // was.
    m_defaults.set(openSessionKey, id);
    announce();
}

void CommentorController::endSession()
{
    // Closed first, so the editor is not left open on a comment of a session that has ended.
    m_editor.close();
    m_store.closeSession();
    // Without this, ensureSession() would reopen the ended session for the next comment instead of
    // making a new one.
    m_defaults.remove(openSessionKey);
    announce();
}

void CommentorController::reloadFromElsewhere()
{
    reload();
}

void CommentorController::beforeWrite()
{
    // Ticks another program wrote into comments.md since our last write would be lost to the
    // rewrite that every store change makes; read them into the session first.
    if (m_watcher && m_store.session()) {
        m_watcher->reconcileNow();
    }
}

// Call this after the store has changed. The watcher is aimed first because the change may have
// opened or closed a session, and reload() runs before the signal, so listeners that read
// openCount() get the new value.
void CommentorController::announce()
{
    if (m_watcher) {
        m_watcher->watch(m_store.sessionFolderURL());
        m_watcher->resetBaseline();
    }
    reload();
    emit commentsChanged();
}

// Counts again from the session instead of adjusting the old number: comments that are open, done
// and open give 2. With no session the count is 0 and the pins are cleared. The signal goes out
// even when the count is the same as before.
void CommentorController::reload()
{
    std::int64_t count = 0;
    if (const auto& session = m_store.session()) {
        for (const Comment& comment : session->comments) {
            count += comment.status == CommentStatus::open ? 1 : 0;
        }
        if (m_pins) {
            m_pins->setComments(session->comments);
        }
    } else if (m_pins) {
        m_pins->clear();
    }
    m_openCount = count;
    emit openCountChanged(count);
}

} // namespace plim
