/*
 * Runs one reusable preview panel from show() to dismissal. show() clears the previous showing,
 * stores a new model with its callbacks, adds a global click monitor and starts the auto-dismiss
 * timer, while a posted task later runs present() to fill, place and reveal the panel. Tasks,
 * monitor and model callbacks hold m_self weakly and test the pointer inside it, so a call that
 * arrives after destruction does nothing. m_shown is true from show() to dismiss(), but m_frame
 * has a value only once present() has placed the panel.
 */
#include "app/control/ContextHUDController.h"

#include "app/control/AppEnvironment.h"
#include "app/control/ContextHUDModel.h"
#include "app/control/ContextHUDView.h"
#include "app/control/HUDPanel.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/HotkeyAction.h"
#include "app/foundation/KeyCombo.h"
#include "app/foundation/ShortcutText.h"
#include "app/kit/TagSwing.h"
#include "effects/EffectColor.h"
#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/HangingString.h"
#include "model/CoordinateSpace.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace plim {

// m_self shares a cell holding the raw pointer, not ownership of the controller. Locking it keeps
// the cell alive but not the controller, which is why callbacks test both the lock and the
// pointer.
ContextHUDController::ContextHUDController(AppEnvironment& env)
    : m_env(env)
    , m_motion(env.platform().clock, env.platform().scheduler.main(), env.effects().preferences)
    , m_string(std::make_unique<HangingString>(env.effects()))
    , m_self(std::make_shared<ContextHUDController*>(this))
{
}

ContextHUDController::~ContextHUDController()
{
    *m_self = nullptr;
    // Cancels the tasks and removes the monitor while the members they use still exist.
    dismiss();
    if (m_panel) {
        if (QWindow* window = m_panel->windowHandle()) {
            m_env.platform().screens.unregisterOverlayWindow(*window);
        }
        // A button of the panel may be what released the controller: let its click finish first.
        m_panel.release()->deleteLater();
        // The view is a plain pointer to a widget handed to the panel, so it must not be used once
        // the panel is given up.
        m_view = nullptr;
    }
    // Models are deferred like the panel, because one of their callbacks may still be on the call
    // stack.
    if (m_retired) {
        m_retired.release()->deleteLater();
    }
    if (m_model) {
        m_model.release()->deleteLater();
    }
}

ContextHUDModel* ContextHUDController::model() const
{
    return m_model.get();
}

const TagSwing* ContextHUDController::swing() const
{
    // A finished swing stays allocated until hidePanel(), so its state is tested as well as the
    // pointer.
    return m_swing && m_swing->isSwinging() ? m_swing.get() : nullptr;
}

std::optional<Point> ContextHUDController::pointer() const
{
    const std::optional<Point> location = m_env.platform().eventSystem.pointerLocation();
    if (!location) {
        return std::nullopt;
    }
    // Converted so that it can be compared with m_frame, which is in the same space.
    return toScreenSpace(*location, m_env.platform().screens.firstScreenHeight());
}

Point ContextHUDController::eyeletPoint(const Rect& frame)
{
    // y grows upward, so the top edge is maxY and the eyelet lies below it.
    return Point { frame.minX() + ContextHUDView::eyeletOffset, frame.maxY() - ContextHUDView::eyeletOffset };
}

// Example: pointer (500, 400), outlined frame x 300 to 450 and y 380 to 420, panel 200 by 100. The
// anchor is (450, 380), which gives the origin (390, 270). If the visible frame starts at y 300,
// 270 is too low and y becomes 420 - 6 = 414, before the final clamp.
Point ContextHUDController::panelOrigin(
    Size size, Point pointer, const std::optional<Rect>& outlinedFrame, const std::vector<Screen>& screens)
{
    Point anchor = pointer;
    if (outlinedFrame) {
        anchor = Point { std::min(outlinedFrame->maxX(), pointer.x), outlinedFrame->minY() };
    }
    double x = anchor.x - 60;
    double y = anchor.y - size.height - 10;
    const auto screen = std::find_if(screens.begin(), screens.end(),
        [&](const Screen& candidate) { return candidate.frame.contains(pointer); });
    // With the pointer on no known screen there is nothing to clamp to, so the position below the
    // anchor stands.
    if (screen == screens.end()) {
        return Point { x, y };
    }
    const Rect& visible = screen->visibleFrame;
    // Without an outlined frame there is no element to sit above, and the clamp below just lifts
    // the panel to the bottom edge.
    if (y < visible.minY() && outlinedFrame) {
        y = outlinedFrame->maxY() - 6;
    }
    // When the panel is larger than the visible frame, the right and top edges win.
    x = std::min(std::max(x, visible.minX()), visible.maxX() - size.width);
    y = std::min(std::max(y, visible.minY()), visible.maxY() - size.height);
    return Point { x, y };
}

std::optional<Rect> ContextHUDController::panelFrame() const
{
    if (!m_shown) {
        return std::nullopt;
    }
    return m_frame;
}

void ContextHUDController::show(const ContextItem& item, const std::optional<QByteArray>& png, bool plainMode,
    const std::optional<Rect>& outlinedFrame, Point pointerAtPlim)
{
    // Must come first: it cancels a present() still pending from the last call, which would
    // otherwise pair the old placement with the new model.
    dismiss();

    const std::weak_ptr<ContextHUDController*> weak = m_self;
    // The view still shows the previous model until the panel comes up with this one.
    if (m_model && m_model.get() == m_viewShows) {
        if (m_retired) {
            m_retired.release()->deleteLater();
        }
        m_retired = std::move(m_model);
    } else if (m_model) {
        // This model was replaced before present() gave it to the view, so nothing displays it.
        // With A on the view and B then C shown in one turn, A is retired, B is deleted here and C
        // is kept.
        m_model.release()->deleteLater();
    }
    m_model = std::make_unique<ContextHUDModel>(item, png, plainMode, m_env.formatter());
    m_model->onWrite = [weak](const std::optional<QString>& text, const std::optional<QByteArray>& picture) {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->rewrite(text, picture);
        }
    };
    m_model->onOpenTray = [weak] {
        // dismiss() leaves m_model alive, so the callback running here is not destroyed under
        // itself.
        if (const auto self = weak.lock(); self && *self) {
            (*self)->dismiss();
            if ((*self)->onOpenTray) {
                (*self)->onOpenTray();
            }
        }
    };
    m_model->onDismiss = [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->dismiss();
        }
    };
    m_shown = true;

    // The clipboard already holds the plim; the panel is laid out and drawn once the main loop has
    // answered whatever waits on it.
    const Showing showing { outlinedFrame, pointerAtPlim };
    m_presenting = m_env.platform().scheduler.main().postAfter(0, [weak, showing] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->present(showing);
        }
    });

    m_outsideClickMonitor = m_env.platform().eventSystem.addGlobalMonitor(
        inputEventMask(InputEventType::leftMouseDown, InputEventType::rightMouseDown),
        [weak](const InputEvent&) {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->dismiss();
            }
        });
    // The time counts from show(), not from the moment the panel appears.
    scheduleDismiss(showDuration);
}

void ContextHUDController::present(const Showing& showing)
{
    m_presenting = {};
    if (!m_shown || !m_model) {
        return;
    }
    if (!m_panel) {
        const KeyCombo history = m_env.settings().shortcut(HotkeyAction::showHistory);
        const QString historyText = shortcutText(KeyCombo::keycaps(history, m_env.platform().hotKeys));
        m_view = new ContextHUDView(*m_model, historyText);
        m_panel = std::make_unique<HUDPanel>(m_view);
        // Asking for the id creates the native window, so windowHandle() can be registered before
        // the panel is first shown.
        m_panel->winId();
        if (QWindow* window = m_panel->windowHandle()) {
            m_env.platform().screens.registerOverlayWindow(*window);
        }
    } else {
        m_view->setModel(*m_model);
    }
    // show() compares against this address to decide whether the old model must be retired or can
    // go at once, so it has to follow every change of the view's model.
    m_viewShows = m_model.get();
    // The previous model goes once the view has let go of it; a click of the panel may still be
    // on its way out of it.
    if (m_retired) {
        m_retired.release()->deleteLater();
    }

    // The size depends on the model's content, so fitting comes after the model is set and before
    // the placement that reads it.
    m_panel->fitToContent();
    const QSize fitting = m_panel->size();
    const Size size { double(fitting.width()), double(fitting.height()) };

    Screens& screens = m_env.platform().screens;
    const Point origin = panelOrigin(size, showing.pointer, showing.outlinedFrame, screens.screens());
    m_frame = Rect(origin, size);
    // Qt moves a window by its top-left corner with y growing downward, so the frame is converted
    // first.
    const Rect topLeft = toAccessibilitySpace(*m_frame, screens.firstScreenHeight());
    m_panel->move(int(std::lround(topLeft.minX())), int(std::lround(topLeft.minY())));

    // Without a compositing manager the panel is cut to the tag it draws, which then stays where
    // it is cut: it neither fades (no window is blended) nor swings.
    const bool composited = m_env.platform().workspace.compositesWindows();
    m_panel->setCutToDrawing(!composited);
    const bool still = m_env.effects().preferences.accessibilityDisplayShouldReduceMotion() || !composited;
    // Set before show(), so a panel that fades in does not flash at full opacity.
    m_panel->setWindowOpacity(still ? 1.0 : 0.0);
    m_panel->show();
    if (!still) {
        fade(1, m_self);
        // The tag drops and swings into place about its eyelet, where the string ends.
        m_swing = std::make_unique<TagSwing>(
            *m_view, QPointF(ContextHUDView::eyeletOffset, ContextHUDView::eyeletOffset), m_motion);
        m_swing->start();
    }

    const auto [lightInk, darkInk] = ContextHUDView::inkColors();
    m_string->setColor(EffectColor { lightInk, darkInk });
    // The string ends at the eyelet of the resting frame, the same point the tag swings about.
    m_string->show(showing.pointer, eyeletPoint(*m_frame));
}

// Step n sets the opacity to n/6 and posts the next step 0.18 / 6 = 0.03 s later. Step 1 runs at
// once with about 0.17, and step 6 reaches 1.0 after five waits, about 0.15 s in.
void ContextHUDController::fade(int step, std::shared_ptr<ContextHUDController*> self)
{
    // Ends the chain if the panel was dismissed between two steps.
    if (!m_panel || !m_shown) {
        return;
    }
    m_panel->setWindowOpacity(std::min(1.0, double(step) / fadeSteps));
    if (step >= fadeSteps) {
        return;
    }
    const std::weak_ptr<ContextHUDController*> weak = self;
    m_fade = m_env.platform().scheduler.main().postAfter(fadeDuration / fadeSteps, [weak, step] {
        if (const auto alive = weak.lock(); alive && *alive) {
            (*alive)->fade(step + 1, alive);
        }
    });
}

// Can be called repeatedly or with nothing shown: the handles are reset, the monitor is removed
// once and the panel is hidden only if m_shown was set.
void ContextHUDController::dismiss()
{
    m_autoDismiss.cancel();
    m_autoDismiss = {};
    m_presenting.cancel();
    m_presenting = {};
    if (m_outsideClickMonitor) {
        m_env.platform().eventSystem.removeMonitor(*m_outsideClickMonitor);
        m_outsideClickMonitor.reset();
    }
    if (m_shown) {
        m_shown = false;
        m_frame.reset();
        hidePanel();
    }
}

// The panel is kept for the next plim, hidden; its model stays with it until then, since a button
// of the panel may be what asked for this and its click must finish first.
void ContextHUDController::hidePanel()
{
    // The fade and the swing act on the panel and its view, so both end before the panel is
    // hidden.
    m_fade.cancel();
    m_fade = {};
    m_swing.reset();
    if (m_panel && !m_panel->isHidden()) {
        m_panel->hide();
    }
    m_string->hide();
}

// Replaces the pending timer instead of adding one, so the last call decides. A format change 5 s
// after show() moves the dismissal to 5 + 8 = 13 s.
void ContextHUDController::scheduleDismiss(double seconds)
{
    m_autoDismiss.cancel();
    const std::weak_ptr<ContextHUDController*> weak = m_self;
    m_autoDismiss = m_env.platform().scheduler.main().postAfter(seconds, [weak] {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->autoDismissFired();
        }
    });
}

// The pointer is sampled only when the timer fires. If it rests on the panel at 6 s and leaves at
// 7 s, the panel goes at the 8 s check. An unknown pointer location, or a panel not yet placed,
// counts as not resting.
void ContextHUDController::autoDismissFired()
{
    if (m_shown && m_frame) {
        if (const std::optional<Point> location = pointer(); location && m_frame->contains(*location)) {
            scheduleDismiss(hoverRecheck);
            return;
        }
    }
    dismiss();
}

void ContextHUDController::rewrite(const std::optional<QString>& text, const std::optional<QByteArray>& png)
{
    m_env.twoStepPaster().arm(text, png);
    scheduleDismiss(afterRewriteDuration);
}

} // namespace plim
