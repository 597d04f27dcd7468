#pragma once

#include "app/kit/KitMotion.h"
#include "model/ContextItem.h"
#include "model/Point.h"
#include "model/Rect.h"
#include "model/Size.h"
#include "platform/EventSystem.h"
#include "platform/Scheduler.h"
#include "platform/Screen.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

class AppEnvironment;
class ContextHUDModel;
class ContextHUDView;
class HangingString;
class HUDPanel;
class TagSwing;

// Shows the preview panel after a plim: a tag hanging on a drawn string from the point where the
// user plimmed, placed below the outlined element (above it when there is no room), faded in
// while it drops and swings into place about its eyelet (neither under Reduce Motion),
// and dismissed by itself 6 s later unless the pointer rests on it (tested again every 2 s), by
// a click into another application, by its close or tray button, or by the next plim. A format
// change writes the clipboard again through the two-step paster and keeps the panel 8 s more.
//
// The plim's clipboard write never waits for the panel: show() takes the new model, the click
// monitor and the auto-dismiss at once, and the panel is laid out, placed and shown on the next
// turn of the main loop. One panel serves every plim: it is made on first use, hidden when
// dismissed and given the next plim's model, so a plim makes no new window or widgets.
//
// All points are in the screen space (origin bottom-left of the first screen, y up). Main thread
// only; one controller for the life of the capture coordinator. The auto-dismiss, the click
// monitor and the model's callbacks reach the controller weakly. The container must outlive it.
class ContextHUDController final {
public:
    static constexpr double showDuration = 6;
    static constexpr double afterRewriteDuration = 8;
    static constexpr double hoverRecheck = 2;
    static constexpr double fadeDuration = 0.18;
    static constexpr int fadeSteps = 6;

    explicit ContextHUDController(AppEnvironment& env);
    ~ContextHUDController();
    ContextHUDController(const ContextHUDController&) = delete;
    ContextHUDController& operator=(const ContextHUDController&) = delete;

    // Opens the history panel; set by the owner.
    std::function<void()> onOpenTray;

    void show(const ContextItem& item, const std::optional<QByteArray>& png, bool plainMode,
        const std::optional<Rect>& outlinedFrame, Point pointer);
    void dismiss();
    void scheduleDismiss(double seconds);
    void rewrite(const std::optional<QString>& text, const std::optional<QByteArray>& png);
    void autoDismissFired();

    // Where a panel of `size` goes: below the anchor (the outlined frame's bottom, at the pointer's
    // x or the frame's right edge), above the frame when it would fall below the visible frame of
    // the pointer's screen, then kept inside that visible frame.
    static Point panelOrigin(Size size, Point pointer, const std::optional<Rect>& outlinedFrame,
        const std::vector<Screen>& screens);
    // The centre of the tag's eyelet for a panel at `frame`: where the string ends.
    static Point eyeletPoint(const Rect& frame);

    // What is on screen, for tests and the owner. Shown from show() until dismissed, though the
    // panel itself comes up a turn of the main loop later (panelFrame() is none until then).
    bool isShown() const { return m_shown; }
    std::optional<Rect> panelFrame() const;
    ContextHUDModel* model() const;
    // The one panel and its view; null before the first plim's panel came up.
    ContextHUDView* view() const { return m_view; }
    HUDPanel* panel() const { return m_panel.get(); }
    const HangingString& string() const { return *m_string; }
    // The tag's swing while it plays; null once the tag hangs still or when nothing is shown.
    const TagSwing* swing() const;
    bool hasOutsideClickMonitor() const { return m_outsideClickMonitor.has_value(); }
    bool hasPendingDismiss() const { return m_autoDismiss.isValid() && !m_autoDismiss.isCancelled(); }

private:
    struct Showing {
        std::optional<Rect> outlinedFrame;
        Point pointer;
    };

    void present(const Showing& showing);
    void hidePanel();
    void fade(int step, std::shared_ptr<ContextHUDController*> self);
    std::optional<Point> pointer() const;

    AppEnvironment& m_env;
    KitMotion m_motion;
    std::unique_ptr<HangingString> m_string;
    std::unique_ptr<HUDPanel> m_panel;
    ContextHUDView* m_view = nullptr;
    // The model of the last plim; the model the view still shows until the panel comes up with
    // that one; and which of the two the view shows.
    std::unique_ptr<ContextHUDModel> m_model;
    std::unique_ptr<ContextHUDModel> m_retired;
    const ContextHUDModel* m_viewShows = nullptr;
    std::unique_ptr<TagSwing> m_swing;
    std::optional<Rect> m_frame;
    bool m_shown = false;
    TaskHandle m_presenting;
    TaskHandle m_autoDismiss;
    TaskHandle m_fade;
    std::optional<EventToken> m_outsideClickMonitor;
    std::shared_ptr<ContextHUDController*> m_self;
};

} // namespace plim
