/*
 * Ties the guide's model, the settings window tracker and the panel together under one open or
 * closed state. open() starts the model and the tracker and places the panel; afterwards tracker
 * changes and new content sizes lead back to reposition(), which picks a screen, asks the flow for
 * a placement and orders the panel. The model asks for closing or reports completion through
 * callbacks, and both end in close(). Callbacks reach the controller through a weak pointer to
 * m_self, so one that arrives after destruction does nothing.
 */
#include "app/onboarding/PermissionGuideController.h"

#include "platform/Clock.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "security/PermissionGuideAccess.h"

namespace plim {

namespace {

using Weak = std::weak_ptr<PermissionGuideController*>;

// A null rectangle, as for a screen the settings window does not touch, counts as no area.
double area(const Rect& rect)
{
    return rect.isNull() ? 0 : rect.width() * rect.height();
}

} // namespace

PermissionGuideController::PermissionGuideController(
    const Platform& platform, PermissionGuideAccess& permissions, AppSettings& settings, Options options)
    : m_platform(platform)
    , m_permissions(permissions)
    , m_model(PermissionGuideModel::Facilities { permissions, settings, platform.scheduler, platform.clock },
          std::move(options.actions))
    , m_tracker(platform.workspace, platform.screens, platform.scheduler)
    , m_self(std::make_shared<PermissionGuideController*>(this))
{
    m_view = new PermissionGuideView(m_model,
        PermissionGuideView::Facilities { platform.workspace, platform.hotKeys, platform.log }, options.entryPath);
    // The panel becomes the view's parent. It is declared after the model, so panel and view are
    // destroyed before the model the view was given.
    m_panel.setContent(m_view);

    const Weak weak = m_self;
    m_model.onClose = [weak] {
        if (const auto self = weak.lock()) {
            (*self)->close();
        }
    };
    m_model.onComplete = [weak](bool relaunching) {
        if (const auto self = weak.lock()) {
            (*self)->handleModelComplete(relaunching);
        }
    };
    m_tracker.onChange = [weak](const SystemSettingsTracker::Snapshot&) {
        if (const auto self = weak.lock()) {
            (*self)->reposition();
        }
    };
    connect(m_view, &PermissionGuideView::contentSizeChanged, this, &PermissionGuideController::scheduleReposition);
}

PermissionGuideController::~PermissionGuideController()
{
    // Expired first, so whatever the model or the tracker announces while stopping no longer finds
    // the controller.
    m_self.reset();
    m_model.stop();
    m_tracker.stop();
}

void PermissionGuideController::open(std::optional<Permission> focus, std::function<void(bool)> completion)
{
    // A call made from within the opening below returns here, before its completion would replace
    // the stored one.
    if (m_isOpening) {
        return;
    }
    if (completion) {
        m_completion = std::move(completion);
        m_model.setContinuesToTour(true);
    }
    if (m_isOpen) {
        // On a step, no focus, the same focus or one not in the model's missing set only reopens
        // the settings page. With the guide on accessibility and screen recording missing, a
        // screen recording focus falls through and restarts it.
        if (const auto* step = std::get_if<PermissionGuideFlow::Step>(&m_model.state())) {
            const bool otherMissingFocus
                = focus && *focus != step->permission && m_model.missing().contains(*focus);
            if (!otherMissingFocus) {
                m_permissions.openSettings(step->permission);
                return;
            }
        }
    }
    const bool wasOpen = m_isOpen;
    // Must be set before reposition(), which does nothing for a closed guide.
    m_isOpen = true;
    m_isOpening = true;
    m_model.start(focus);
    m_tracker.start();
    reposition();
    m_isOpening = false;
    // A restart of an open guide announces nothing, and neither does an opening that was closed
    // again while it started.
    if (!wasOpen && m_isOpen) {
        emit openChanged(true);
    }
}

void PermissionGuideController::close()
{
    if (!m_isOpen) {
        return;
    }
    // Cleared before the stops, so a nested close() or reposition() returns at once.
    m_isOpen = false;
    m_model.stop();
    m_tracker.stop();
    m_panel.hide();
    m_completion = nullptr;
    m_model.setContinuesToTour(false);
    emit openChanged(false);
}

void PermissionGuideController::handleModelComplete(bool relaunching)
{
    // Taken out first because close() drops m_completion, and called last so that it finds the
    // guide closed and may open it again.
    std::function<void(bool)> completion = std::move(m_completion);
    m_completion = nullptr;
    close();
    if (completion) {
        completion(relaunching);
    }
}

void PermissionGuideController::scheduleReposition()
{
    if (m_repositionPending) {
        return;
    }
    // Several size changes before the posted task runs share one repositioning.
    m_repositionPending = true;
    const Weak weak = m_self;
    m_platform.scheduler.main().post([weak] {
        if (const auto self = weak.lock()) {
            (*self)->m_repositionPending = false;
            (*self)->reposition();
        }
    });
}

void PermissionGuideController::reposition()
{
    if (!m_isOpen) {
        return;
    }
    const SystemSettingsTracker::Snapshot snapshot = m_tracker.snapshot();
    const std::vector<Screen> screens = m_platform.screens.screens();
    if (screens.empty()) {
        return;
    }
    // The screen holding the larger part of the settings window; the first screen otherwise.
    const Screen* chosen = &screens.front();
    // With 300 × 800 of the window on the first screen and 700 × 800 on the second, 240000 loses
    // to 560000 and the second is chosen. Equal overlaps keep the earlier screen, and no overlap
    // keeps the first.
    if (snapshot.frame) {
        double best = area(chosen->frame.intersection(*snapshot.frame));
        for (const Screen& screen : screens) {
            const double overlap = area(screen.frame.intersection(*snapshot.frame));
            if (overlap > best) {
                best = overlap;
                chosen = &screen;
            }
        }
    }
    const QSize size = m_view->size();
    const PermissionGuideFlow::Placement placement = PermissionGuideFlow::placement(
        Size { double(size.width()), double(size.height()) }, snapshot.frame, chosen->visibleFrame);
    m_model.setDock(placement.dock);

    // The panel is a window of the desktop: top-left origin, y down.
    const Rect frame = PermissionGuideFlow::flippedFrame(placement.frame, m_platform.screens.firstScreenHeight());
    const QPoint origin(qRound(frame.minX()), qRound(frame.minY()));
    // Compared after rounding, so changes that leave the same whole-pixel origin do not move the
    // window.
    if (m_panel.pos() != origin) {
        m_panel.move(origin);
    }
    if (!snapshot.dialogWindow) {
        m_panel.setFloating(true);
        // When the snapshot is frontmost and the panel is already visible, the panel is not raised
        // again on each reading.
        if (!(snapshot.isFrontmost && m_panel.isVisible())) {
            m_panel.orderFront();
        }
    } else {
        // A dialog of the settings program stands in front of its window: the guide does not
        // cover it.
        m_panel.setFloating(false);
        m_panel.show();
    }
}

} // namespace plim
