#include "app/commenting/CommentMode.h"

#include "app/control/AppEnvironment.h"
#include "app/control/CaptureControllers.h"
#include "app/foundation/DesktopWords.h"
#include "platform/EventSystem.h"
#include "platform/Workspace.h"

namespace plim {

CommentMode::CommentMode(AppEnvironment& env, CaptureControllers& capture, FolderEvents& folderEvents)
    : m_env(env)
    , m_capture(capture)
    , m_store(CommentStore::defaultRoot(env.paths()), env.platform().clock)
    , m_highlight(env.effects())
    , m_editor(env.platform().screens, &m_highlight,
          env.platform().workspace.effectiveAppearance().value_or(Appearance::light))
    , m_reader(CommentPickReader::Services {
          capture.contexts(),
          capture.regionCapture(),
          env.platform().screens,
          env.platform().clock,
          env.platform().scheduler,
          env.formatter(),
          {},
          [this](const QString& message, ToastOverlay::Style style) { toast(message, style); },
      })
    , m_watcher(m_store, folderEvents, env.platform().scheduler, env.platform().clock)
{
    m_controller = std::make_unique<CommentorController>(CommentorController::Services {
        m_store,
        env.platform().defaults,
        env.platform().log,
        m_editor,
        [this](const QString& message, ToastOverlay::Style style) { toast(message, style); },
        [this](Rect rect) { return m_reader.startScreenshot(rect); },
    });
    m_controller->setChecklistWatcher(&m_watcher);
    m_controller->restoreOpenSession();
    capture.coordinator().setCommentHandler([this](const CommentPick& pick) { comment(pick); });
}

CommentMode::~CommentMode()
{
    m_capture.coordinator().setCommentHandler({});
    m_editor.close();
}

void CommentMode::comment(const CommentPick& pick)
{
    if (auto pending = m_reader.read(pick)) {
        m_controller->begin(std::move(*pending));
    }
}

void CommentMode::toast(const QString& message, ToastOverlay::Style style)
{
    m_env.toast().show(DesktopWords::text(message), style, m_env.platform().eventSystem.pointerLocation().value_or(Point {}));
}

} // namespace plim
