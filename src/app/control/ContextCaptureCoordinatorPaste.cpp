// The paste key (plim, then paste into the application in front) and the comment key.
#include "app/control/ContextCaptureCoordinator.h"

#include "app/control/AppEnvironment.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace plim {

void ContextCaptureCoordinator::captureAndPaste(std::optional<Point> at)
{
    const Platform& platform = m_env.platform();
    const std::int64_t noted = platform.pasteboard.changeCount();
    const std::optional<RunningApplication> front = platform.workspace.frontmostApplication();
    capture(Picture::without, at);
    pollPaste(noted, platform.clock.uptime() + pasteWait, front);
}

void ContextCaptureCoordinator::pollPaste(
    std::int64_t noted, double deadline, std::optional<RunningApplication> application)
{
    const Platform& platform = m_env.platform();
    // Only this plim's own write is pasted: another program's write in the meantime is not ours
    // to paste, and the plim may still come.
    const std::int64_t changeCount = platform.pasteboard.changeCount();
    if (changeCount != noted && m_lastOwnWrite && *m_lastOwnWrite > noted && changeCount == *m_lastOwnWrite) {
        // Asked as the paste goes, as the copy key asks before its keystroke: the plim stays
        // made, only the paste would reach the password field.
        if (isSecureFieldFocused().value_or(false)) {
            m_log.info(QStringLiteral("paste refused: a password field has the keyboard focus"));
            toast(QStringLiteral("Plim doesn't paste into password fields. The plim is on the clipboard."),
                ToastOverlay::Style::info);
            return;
        }
        m_env.twoStepPaster().pasteIntoApp(application);
        return;
    }
    if (platform.clock.uptime() >= deadline) {
        return;
    }
    const std::weak_ptr<ContextCaptureCoordinator*> weak = m_self;
    platform.scheduler.main().postAfter(pastePoll, [weak, noted, deadline, application] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->pollPaste(noted, deadline, application);
        }
    });
}

void ContextCaptureCoordinator::comment()
{
    if (!m_env.platform().accessibility.isProcessTrusted()) {
        if (m_services.openPermissionGuide) {
            m_services.openPermissionGuide(Permission::accessibility);
        }
        return;
    }
    m_env.permissions().refresh();
    if (m_env.permissions().screenRecording() != PermissionStatus::granted) {
        if (m_services.openPermissionGuide) {
            m_services.openPermissionGuide(Permission::screenRecording);
        }
        return;
    }
    const std::optional<AimSelection> selection = m_aim->currentSelection();
    if (!selection) {
        m_aim->toggleCommentPicking();
        return;
    }
    m_aim->reset();
    if (!m_services.comment) {
        return;
    }
    if (const auto* element = std::get_if<AimElementSelection>(&*selection)) {
        m_services.comment(CommentElementPick { element->point, element->frame, false });
    } else {
        const auto& region = std::get<AimRegionSelection>(*selection);
        m_services.comment(CommentRegionPick { region.rect, region.box });
    }
}

} // namespace plim
