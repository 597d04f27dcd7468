#pragma once

#include "app/commenting/CommentEditing.h"
#include "app/commenting/CommentScreenshot.h"
#include "comments/CommentStatus.h"
#include "comments/CommentTarget.h"
#include "capture/scrolling/PinRecords.h"
#include "effects/ToastOverlay.h"
#include "platform/AXUIElement.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace plim {

class ChecklistWatcher;
class CommentPinsOverlay;
class CommentStore;
class Defaults;
class Log;

// A comment being written: what it is about and the screenshot taken when it was picked.
struct PendingComment {
    CommentTarget target;
    std::shared_ptr<CommentScreenshot> image;
    // What the new comment's pin follows: the aimed element, or the window holding a region.
    std::optional<AXUIElement> element;
    // Where the target lies on that element; none when its frame could not be read.
    std::optional<PinAnchor> anchor;
};

// The heart of comment mode: a picked target becomes a pending comment, the floating editor
// opens for it, and Save writes the comment with its screenshot into the open session (making
// one when none is open). The open session's id is kept in the defaults and reopened at start.
// Every change it makes is announced with `commentsChanged`; `openCount` follows the open
// session. Main thread.
class CommentorController : public QObject {
    Q_OBJECT

public:
    static inline const QString openSessionKey = QStringLiteral("comments.openSessionID");

    struct Services {
        CommentStore& store;
        Defaults& defaults;
        Log& log;
        CommentEditing& editor;
        // A toast at the pointer.
        std::function<void(const QString&, ToastOverlay::Style)> toast;
        // Starts a screenshot of a rectangle in screen coordinates; none when it cannot start
        // (after telling the user why).
        std::function<std::shared_ptr<CommentScreenshot>(Rect)> screenshot;
        // The pins of the open session's comments; none: no pins.
        CommentPinsOverlay* pins;
        // A ring flashed around a rectangle in screen coordinates.
        std::function<void(Rect)> ringFlash;
    };

    explicit CommentorController(Services services, QObject* parent = nullptr);
    ~CommentorController() override;

    CommentStore& store() { return m_store; }
    std::int64_t openCount() const { return m_openCount; }

    // Ticks read back from comments.md reach the store through the watcher; the controller
    // points it at the open session after each of its own changes and, before it writes, has it
    // read what another program wrote since, so a save never overwrites an outside tick.
    void setChecklistWatcher(ChecklistWatcher* watcher);

    // Opens the editor for a built pending comment; Save stores it.
    void begin(PendingComment pending);
    void editComment(const QString& id);
    // Blinks the comment's pin and rings its element, or says that it is not on screen.
    void focusComment(const QString& id);
    void updateText(const QString& id, const QString& text);
    void setStatus(const QString& id, CommentStatus status);
    void deleteComment(const QString& id);

    void restoreOpenSession();
    void resumeSession(const QString& id);
    void endSession();

    // Someone else (the checklist watcher) changed the comments.
    void reloadFromElsewhere();

signals:
    void openCountChanged(std::int64_t count);
    // After every change this controller made to the comments or the open session.
    void commentsChanged();

private:
    QString summaryOf(const CommentTarget& target) const;
    void saveComment(PendingComment pending, const QString& text);
    void failSave(const PendingComment& pending, const QString& text, const QString& reason);
    void retrySave(PendingComment pending, const QString& text);
    void ensureSession();
    void changeComment(const std::function<void()>& change);
    void beforeWrite();
    void announce();
    void reload();

    CommentStore& m_store;
    Defaults& m_defaults;
    Log& m_log;
    CommentEditing& m_editor;
    std::function<void(const QString&, ToastOverlay::Style)> m_toast;
    std::function<std::shared_ptr<CommentScreenshot>(Rect)> m_screenshot;
    CommentPinsOverlay* m_pins;
    std::function<void(Rect)> m_ringFlash;
    ChecklistWatcher* m_watcher = nullptr;
    std::int64_t m_openCount = 0;
    // Lets callbacks held by the editor and the screenshot tell that the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
