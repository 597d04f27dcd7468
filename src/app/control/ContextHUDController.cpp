#include "app/control/ContextHUDController.h"

#include "app/control/AppEnvironment.h"
#include "app/control/ContextHUDModel.h"
#include "app/control/ContextHUDView.h"
#include "app/control/HUDPanel.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/HotkeyAction.h"
#include "app/foundation/KeyCombo.h"
#include "app/kit/TagSwing.h"
#include "effects/EffectColor.h"
#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/HangingString.h"
#include "model/CoordinateSpace.h"
#include "platform/Screens.h"

#include <algorithm>

namespace plim {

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
    dismiss();
}

ContextHUDModel* ContextHUDController::model() const
{
    return m_model.get();
}

const TagSwing* ContextHUDController::swing() const
{
    return m_swing && m_swing->isSwinging() ? m_swing.get() : nullptr;
}

std::optional<Point> ContextHUDController::pointer() const
{
    const std::optional<Point> location = m_env.platform().eventSystem.pointerLocation();
    if (!location) {
        return std::nullopt;
    }
    return toScreenSpace(*location, m_env.platform().screens.firstScreenHeight());
}

Point ContextHUDController::eyeletPoint(const Rect& frame)
{
    return Point { frame.minX() + ContextHUDView::eyeletOffset, frame.maxY() - ContextHUDView::eyeletOffset };
}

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
    if (screen == screens.end()) {
        return Point { x, y };
    }
    const Rect& visible = screen->visibleFrame;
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
    if (!m_panel) {
        return std::nullopt;
    }
    return m_frame;
}

void ContextHUDController::show(const ContextItem& item, const std::optional<QByteArray>& png, bool plainMode,
    const std::optional<Rect>& outlinedFrame, Point pointerAtPlim)
{
    dismiss();

    const std::weak_ptr<ContextHUDController*> weak = m_self;
    m_model = std::make_unique<ContextHUDModel>(item, png, plainMode, m_env.formatter());
    m_model->onWrite = [weak](const std::optional<QString>& text, const std::optional<QByteArray>& picture) {
        if (const auto self = weak.lock(); self && *self) {
            (*self)->rewrite(text, picture);
        }
    };
    m_model->onOpenTray = [weak] {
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

    const KeyCombo history = m_env.settings().shortcut(HotkeyAction::showHistory);
    const QString historyText
        = DesktopWords::text(KeyCombo::keycaps(history, m_env.platform().hotKeys).join(QString()));
    m_view = new ContextHUDView(*m_model, historyText);
    m_panel = std::make_unique<HUDPanel>(m_view);
    m_panel->adjustSize();
    const QSize fitting = m_panel->sizeHint();
    const Size size { double(fitting.width()), double(fitting.height()) };

    Screens& screens = m_env.platform().screens;
    const Point origin = panelOrigin(size, pointerAtPlim, outlinedFrame, screens.screens());
    m_frame = Rect(origin, size);
    const Rect topLeft = toAccessibilitySpace(m_frame, screens.firstScreenHeight());
    m_panel->move(int(std::lround(topLeft.minX())), int(std::lround(topLeft.minY())));

    const bool reduceMotion = m_env.effects().preferences.accessibilityDisplayShouldReduceMotion();
    m_panel->setWindowOpacity(reduceMotion ? 1.0 : 0.0);
    m_panel->winId();
    if (QWindow* window = m_panel->windowHandle()) {
        screens.registerOverlayWindow(*window);
    }
    m_panel->show();
    if (!reduceMotion) {
        fade(1, m_self);
    }
    // The tag drops and swings into place about its eyelet, where the string ends.
    m_swing = std::make_unique<TagSwing>(
        *m_view, QPointF(ContextHUDView::eyeletOffset, ContextHUDView::eyeletOffset), m_motion);
    m_swing->start();

    const auto [lightInk, darkInk] = ContextHUDView::inkColors();
    m_string->setColor(EffectColor { lightInk, darkInk });
    m_string->show(pointerAtPlim, eyeletPoint(m_frame));

    m_outsideClickMonitor = m_env.platform().eventSystem.addGlobalMonitor(
        inputEventMask(InputEventType::leftMouseDown, InputEventType::rightMouseDown),
        [weak](const InputEvent&) {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->dismiss();
            }
        });
    scheduleDismiss(showDuration);
}

void ContextHUDController::fade(int step, std::shared_ptr<ContextHUDController*> self)
{
    if (!m_panel) {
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

void ContextHUDController::dismiss()
{
    m_autoDismiss.cancel();
    m_autoDismiss = {};
    m_fade.cancel();
    m_fade = {};
    if (m_outsideClickMonitor) {
        m_env.platform().eventSystem.removeMonitor(*m_outsideClickMonitor);
        m_outsideClickMonitor.reset();
    }
    m_swing.reset();
    if (m_panel) {
        HUDPanel* panel = m_panel.release();
        if (QWindow* window = panel->windowHandle()) {
            m_env.platform().screens.unregisterOverlayWindow(*window);
        }
        panel->hide();
        // A button of the panel may be what asked for this: let its click finish first.
        panel->deleteLater();
        m_view = nullptr;
        m_model.release()->deleteLater();
        m_string->hide();
    }
}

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

void ContextHUDController::autoDismissFired()
{
    if (m_panel) {
        if (const std::optional<Point> location = pointer(); location && m_frame.contains(*location)) {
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
