#pragma once

#include "app/commenting/ChecklistWatcher.h"
#include "app/commenting/CommentEditorController.h"
#include "app/commenting/CommentPinsOverlay.h"
#include "app/commenting/CommentsCoordinator.h"
#include "app/commenting/CommentPickReader.h"
#include "app/commenting/CommentorController.h"
#include "comments/CommentStore.h"
#include "effects/AimHighlight.h"

#include <memory>

namespace plim {

class AppEnvironment;
class CaptureControllers;
class FolderEvents;

// Comment mode put together: the one comment store, the editor with an outline of its own, the
// pins, the pick reader, the controller and the checklist watcher. The comment key's picks reach it; the
// session kept in the settings is reopened when it is made. Main thread; the container, the
// capture side and the folder events must outlive it.
class CommentMode {
public:
    CommentMode(AppEnvironment& env, CaptureControllers& capture, FolderEvents& folderEvents);
    ~CommentMode();
    CommentMode(const CommentMode&) = delete;
    CommentMode& operator=(const CommentMode&) = delete;

    CommentorController& controller() { return *m_controller; }
    CommentStore& store() { return m_store; }
    ChecklistWatcher& watcher() { return m_watcher; }
    CommentPinsOverlay& pins() { return m_pins; }
    CommentsCoordinator& coordinator() { return *m_coordinator; }

    void comment(const CommentPick& pick);

private:
    void toast(const QString& message, ToastOverlay::Style style);
    std::optional<std::pair<AXUIElement, AccessibilityTarget::Peek>> aimedElement(
        std::optional<ProcessId> pid, Point screenPoint);
    bool isAimBusy();

    AppEnvironment& m_env;
    CaptureControllers& m_capture;
    CommentStore m_store;
    AimHighlight m_highlight;
    CommentEditorController m_editor;
    CommentPinsOverlay m_pins;
    CommentPickReader m_reader;
    ChecklistWatcher m_watcher;
    std::unique_ptr<CommentorController> m_controller;
    std::unique_ptr<CommentsCoordinator> m_coordinator;
};

} // namespace plim
