#pragma once

#include "app/commenting/CommentsPanel.h"
#include "app/commenting/CommentsPanelModel.h"
#include "app/commenting/CommentsPanelView.h"
#include "app/commenting/SessionBarController.h"
#include "app/commenting/CommentThumbnailCache.h"
#include "app/commenting/SessionBarModel.h"
#include "app/kit/KitMotion.h"
#include "model/Rect.h"
#include "platform/Screen.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

    // Where the status-area icon is, in screen space; none when the desktop keeps it to itself.
    using StatusFrame = std::function<std::optional<Rect>()>;

    // Hides the panel when it shows; otherwise reloads it and shows it under the status-area
    // icon (above it when the icon sits in a panel along the bottom of its screen), else at the
    // top right of the first screen.
    void togglePanel();
    void setStatusFrame(StatusFrame statusFrame) { m_statusFrame = std::move(statusFrame); }

    // The panel's frame, in screen space, for a panel of `size`: on the first screen that the
    // status icon's frame meets, its right edge under the icon's and at least 8 points inside the
    // visible frame (the right margin winning), 8 points from the edge of the visible frame the
    // icon is nearer; without an icon, 12 from the right and 8 from the top of the first
    // screen's visible frame. None without any screen.
    static std::optional<Rect> panelFrame(
        const std::optional<Rect>& status, const std::vector<Screen>& screens, Size size);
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
    StatusFrame m_statusFrame;
    std::unique_ptr<CommentsPanel> m_panel;
    CommentsPanelView* m_view = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
