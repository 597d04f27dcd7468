/*
 * Builds the commenting parts and ties them together with callbacks. A pick from the capture
 * coordinator enters comment(), the reader turns it into a pending comment and the controller
 * begins it. Toasts, screenshots and element lookups come back through lambdas that hold this
 * object or the environment, so both must stay in place while the parts can still call them.
 */
#include "app/commenting/CommentMode.h"

#include "app/control/AppEnvironment.h"
#include "app/control/CaptureControllers.h"
#include "app/foundation/DesktopWords.h"
#include "effects/EffectColor.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/Workspace.h"

namespace plim {

namespace {

    // How long a focused comment's ring stays before it fades.
    constexpr double ringHold = 0.8;

} // namespace

// Members are initialised in the order the header declares them: the store and the highlight come
// early because the watcher and the editor are handed them. The look is read once, here, and is
// light when the workspace gives none.
CommentMode::CommentMode(AppEnvironment& env, CaptureControllers& capture, FolderEvents& folderEvents)
    : m_env(env)
    , m_capture(capture)
    , m_store(CommentStore::defaultRoot(env.paths()), env.platform().clock)
    , m_highlight(env.effects())
    , m_editor(env.platform().screens, env.platform().workspace, &m_highlight,
          env.platform().workspace.effectiveAppearance().value_or(Appearance::light))
    , m_pins(CommentPinsOverlay::Services {
          env.platform().accessibility,
          env.platform().screens,
          env.platform().workspace,
          env.platform().scheduler,
          env.platform().clock,
          env.platform().log,
          [this](std::optional<ProcessId> pid, Point point) { return aimedElement(pid, point); },
          env.platform().workspace.effectiveAppearance().value_or(Appearance::light),
      })
    , m_reader(CommentPickReader::Services {
          capture.contexts(),
          capture.regionCapture(),
          env.platform().screens,
          env.platform().clock,
          env.platform().scheduler,
          env.formatter(),
          [&env](Permission permission) { env.openPermissionGuide(permission); },
          [this](const QString& message, ToastOverlay::Style style) { toast(message, style); },
          env.platform().accessibility,
          env.platform().workspace,
          [this](std::optional<ProcessId> pid, Point point) { return aimedElement(pid, point); },
      })
    , m_watcher(m_store, folderEvents, env.platform().scheduler, env.platform().clock)
{
    // The controller and the coordinator are the last members declared, so they are destroyed
    // before the store, editor, pins and reader that these services refer to.
    m_controller = std::make_unique<CommentorController>(CommentorController::Services {
        m_store,
        env.platform().defaults,
        env.platform().log,
        m_editor,
        [this](const QString& message, ToastOverlay::Style style) { toast(message, style); },
        [this](Rect rect) { return m_reader.startScreenshot(rect); },
        &m_pins,
        [this](Rect rect) { m_env.selectionFlash().flash(effectAccentColor(), rect, ringHold); },
    });
    m_pins.isAimBusy = [this] { return isAimBusy(); };
    m_controller->setChecklistWatcher(&m_watcher);
    m_watcher.setOnFailure([&log = env.platform().log](const QString& reason) {
        log.write(LogLevel::error, QStringLiteral("comments"),
            QStringLiteral("the checklist was left unreconciled: %1").arg(reason));
    });
    // Comes after the watcher and its failure handler are set, so a session reopened here already
    // has both.
    m_controller->restoreOpenSession();
    m_coordinator = std::make_unique<CommentsCoordinator>(*m_controller, env);
    m_coordinator->bar().modelChanged();
    m_coordinator->model().reload();
    // Set last, so that a pick finds the controller and the coordinator already made.
    capture.coordinator().setCommentHandler([this](const CommentPick& pick) { comment(pick); });
}

CommentMode::~CommentMode()
{
    // Cleared before any member is destroyed: the handler captures this object, and the capture
    // side outlives it.
    m_capture.coordinator().setCommentHandler({});
    m_editor.close();
}

void CommentMode::comment(const CommentPick& pick)
{
    // Nothing comes back when the picture can't be requested, the accessibility permission is
    // missing or there is nothing at the point; the reader deals with telling the user.
    if (auto pending = m_reader.read(pick)) {
        m_controller->begin(std::move(*pending));
    }
}

std::optional<std::pair<AXUIElement, AccessibilityTarget::Peek>> CommentMode::aimedElement(
    std::optional<ProcessId> pid, Point screenPoint)
{
    return m_capture.aimReader().aimedElement(pid, screenPoint);
}

bool CommentMode::isAimBusy()
{
    const PointerAimController& aim = m_capture.coordinator().aim();
    return aim.isAiming() || aim.heldSelection().has_value() || aim.isPickingComment();
}

void CommentMode::toast(const QString& message, ToastOverlay::Style style)
{
    m_env.toast().show(DesktopWords::text(message), style, m_env.pointerScreenLocation());
}

} // namespace plim
