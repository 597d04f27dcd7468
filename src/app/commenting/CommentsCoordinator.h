#pragma once

#include "app/commenting/CommentsPanel.h"
#include "app/commenting/CommentsPanelModel.h"
#include "app/commenting/CommentsPanelView.h"
#include "app/commenting/SessionBarController.h"
#include "app/commenting/CommentThumbnailCache.h"
#include "app/commenting/SessionBarModel.h"
#include "app/kit/KitMotion.h"

#include <QPointer>

#include <memory>

namespace plim {

class AppEnvironment;
class CommentorController;

// The windows through which the user works with sessions, put together around comment mode's
// controller: the comments panel (made on first use) and the session bar, their models, and
// the wiring of their commands to the controller, the clipboard and the toasts. Both follow
// every change of the comments; both show the keys that start a comment as the settings have
// them. Main thread; the container and the controller must outlive it.
class CommentsCoordinator {
public:
    CommentsCoordinator(CommentorController& controller, AppEnvironment& env);
    ~CommentsCoordinator();
    CommentsCoordinator(const CommentsCoordinator&) = delete;
    CommentsCoordinator& operator=(const CommentsCoordinator&) = delete;

    // Hides the panel when it shows; otherwise reloads it and shows it at the top right.
    void togglePanel();
    CommentsPanel& panel();
    bool isPanelVisible() const { return m_panel && m_panel->isVisible(); }

    CommentsPanelModel& model() { return m_model; }
    SessionBarModel& barModel() { return m_barModel; }
    SessionBarController& bar() { return m_bar; }
    CommentThumbnailCache& thumbnails() { return m_thumbnails; }

private:
    void updateAimKeycaps();
    void positionPanel();
    void notify(const QString& message);

    CommentorController& m_controller;
    AppEnvironment& m_env;
    KitMotion m_motion;
    CommentThumbnailCache m_thumbnails;
    CommentsPanelModel m_model;
    SessionBarModel m_barModel;
    SessionBarController m_bar;
    std::unique_ptr<CommentsPanel> m_panel;
    CommentsPanelView* m_view = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
