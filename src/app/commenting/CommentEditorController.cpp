/*
 * Opens one floating comment editor at a time beside a target frame, and hands the keyboard back
 * to the application that had it once the editor closes. `show` notes that application, replaces
 * any open panel, and wires the panel's three reports to the callbacks held in `m_request`. Both
 * `close` and a replacing `show` go through `dismiss`, which takes down panel, highlight and
 * request without calling anyone; only `close` then activates the noted application.
 */
#include "app/commenting/CommentEditorController.h"

#include "app/commenting/EditorPanel.h"
#include "app/commenting/EditorPlacement.h"
#include "app/commenting/EditorTextView.h"
#include "effects/AimCaption.h"
#include "effects/AimHighlight.h"
#include "model/CoordinateSpace.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

#include <QWindow>

namespace plim {

// The highlight may be null; otherwise it must outlive the controller, whose destructor still
// hides it.
CommentEditorController::CommentEditorController(
    const Screens& screens, Workspace& workspace, AimHighlight* highlight, Appearance appearance)
    : m_screens(screens)
    , m_workspace(workspace)
    , m_highlight(highlight)
    , m_appearance(appearance)
{
}

CommentEditorController::~CommentEditorController()
{
    *m_alive = false;
    // `dismiss` rather than `close`: going away takes the panel down without activating another
    // application.
    dismiss();
}

void CommentEditorController::show(CommentEditorRequest request)
{
    // An editor replacing another keeps the application the first one took the keyboard from.
    if (!m_panel) {
        m_returnTo.reset();
        // When this program itself is frontmost nothing is noted, so closing activates no one.
        if (const auto frontmost = m_workspace.frontmostApplication();
            frontmost && frontmost->processIdentifier != m_workspace.currentProcessIdentifier()) {
            m_returnTo = frontmost->processIdentifier;
        }
    }
    // Must come before the new request is stored, because it empties `m_request`.
    dismiss();
    m_request = std::move(request);
    auto* panel = new EditorPanel(m_request.number, m_request.summary, m_request.text,
        bool(m_request.remove), m_appearance);
    m_panel = panel;

    // Each report closes the editor first, then calls what the caller gave for it.
    std::weak_ptr<bool> alive = m_alive;
    panel->onSave = [this, alive](const QString& text) {
        if (!alive.lock() || !*alive.lock()) {
            return;
        }
        // Copied out first, because `close` empties `m_request`. It also empties the panel's own
        // handler, the one running now, so after it only locals and the argument are used, not the
        // captures. The callback runs last and may therefore open a new editor. Delete and cancel
        // follow the same order.
        auto save = m_request.save;
        close();
        if (save) {
            save(text);
        }
    };
    panel->onDelete = [this, alive] {
        if (!alive.lock() || !*alive.lock()) {
            return;
        }
        auto remove = m_request.remove;
        close();
        if (remove) {
            remove();
        }
    };
    panel->onCancel = [this, alive] {
        if (!alive.lock() || !*alive.lock()) {
            return;
        }
        auto cancel = m_request.cancel;
        close();
        if (cancel) {
            cancel();
        }
    };

    const auto screens = m_screens.screens();
    const Size size { double(EditorPanel::width), double(EditorPanel::height) };
    const Point origin = EditorPlacement::panelOrigin(size, m_request.frame, screens);
    // The window system places windows from the top left of the first screen, y down.
    const double firstHeight = screens.empty() ? 0 : screens.front().frame.height();
    const Rect placed = toAccessibilitySpace(Rect { origin.x, origin.y, size.width, size.height }, firstHeight);
    panel->move(int(placed.minX()), int(placed.minY()));

    // A frame 2 or less in either direction gets no highlight: 2 by 40 is skipped, 3 by 3 is
    // outlined.
    if (m_highlight && m_request.frame.width() > 2 && m_request.frame.height() > 2) {
        AimCaption caption;
        caption.title = m_request.number ? QStringLiteral("Comment #%1").arg(*m_request.number)
                                         : QStringLiteral("New comment");
        m_highlight->show(caption, {}, m_request.frame);
    }

    panel->show();
    panel->raise();
    // The native window exists only once the panel has been shown, so this cannot move above
    // `show()`.
    if (QWindow* handle = panel->windowHandle()) {
        m_workspace.bringToFront(*handle);
    }
    panel->textView().setFocus(Qt::ActiveWindowFocusReason);
}

void CommentEditorController::close()
{
    // Read before `dismiss`, which clears `m_panel`.
    const bool wasOpen = m_panel;
    dismiss();
    // The user goes on where they were; nothing to give back when nothing was open.
    if (wasOpen) {
        // Taken out as it is read, so one noted application is activated at most once.
        if (const auto returnTo = std::exchange(m_returnTo, std::nullopt)) {
            m_workspace.activate(*returnTo);
        }
    }
}

void CommentEditorController::dismiss()
{
    if (m_highlight) {
        m_highlight->hide();
    }
    if (m_panel) {
        m_panel->onSave = {};
        m_panel->onDelete = {};
        m_panel->onCancel = {};
        m_panel->hide();
        // Closing may come from inside one of the panel's own handlers.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    m_request = {};
}

} // namespace plim
