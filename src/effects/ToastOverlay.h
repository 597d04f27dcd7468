#pragma once

#include "effects/EffectColor.h"
#include "model/Point.h"
#include "model/Size.h"
#include "platform/Scheduler.h"

#include <QString>

#include <memory>

namespace plim {

struct EffectsEnvironment;
class OverlayPanel;

// The program's one way of telling the user a short result: a translucent capsule with a symbol
// and one line of text just below a point (usually the pointer), fading in, resting 1.4 s and
// fading out. It never takes focus and lets clicks through; a screen reader speaks it. A new
// toast replaces the one on screen at once, without a fade. Points are in the screen space.
// Main thread only.
class ToastOverlay {
public:
    enum class Style { success, info, warning };

    static constexpr double standardDisplayDuration = 1.4;
    // Below the point, and how far the toast rises while it fades in.
    static constexpr double pointGap = 28;
    static constexpr double rise = 6;
    static constexpr double screenInset = 8;
    static constexpr double minimumHeight = 34;

    explicit ToastOverlay(EffectsEnvironment& environment);
    ~ToastOverlay();
    ToastOverlay(const ToastOverlay&) = delete;
    ToastOverlay& operator=(const ToastOverlay&) = delete;

    // Seconds from the start of the fade-in to the start of the fade-out.
    double displayDuration() const { return m_displayDuration; }

    void show(const QString& message, Style style, Point point);

    // The colour of a style's symbol.
    static EffectColor symbolTint(Style style);
    // The capsule's size for a message: the symbol and the text with their insets, whole points,
    // at least 34 high.
    static Size fittingSize(double textWidth, double textLineHeight);

    // The toast on screen or fading out; null once it is gone.
    const OverlayPanel* panel() const { return m_panel.get(); }

private:
    std::shared_ptr<OverlayPanel> makePanel(const QString& message, Style style);
    void hide(const std::shared_ptr<OverlayPanel>& panel);

    EffectsEnvironment& m_environment;
    double m_displayDuration = standardDisplayDuration;
    std::shared_ptr<OverlayPanel> m_panel;
    TaskHandle m_hideWorkItem;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace plim
