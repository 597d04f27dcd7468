#pragma once

#include "app/kit/KitTransition.h"

#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace plim {

class KitMotion;
class OverlayFadeEffect;

// Shows and hides one of the history window's overlays (the filter menu, the delete-all
// question) with a fade over the kit's 0.18 s, eased out, and fades in a part of the window whose
// content was just replaced (the footer's left part, the detail's preview); one given a scale also grows from that
// scale to its full size as it comes and shrinks back as it goes, about its anchor (a point of the
// overlay, read when a change starts). A leaving overlay takes no clicks while it fades and is
// hidden at the end; one shown again midway turns back from where it was. When the desktop asks
// for less motion an overlay comes and goes at once. Main thread; the motion must outlive it,
// the widget may go first.
class OverlayFade {
public:
    struct Scale {
        double from = 1;
        std::function<QPointF()> anchor;
    };

    OverlayFade(QWidget& overlay, const KitMotion& motion, std::optional<Scale> scale = std::nullopt);
    OverlayFade(const OverlayFade&) = delete;
    OverlayFade& operator=(const OverlayFade&) = delete;

    void setShown(bool shown);
    // Fades the overlay in from nothing, as a view that took the place of what it showed before.
    void enterAgain();
    bool isShown() const { return m_shown; }
    // The overlay's opacity now: 1 shown, 0 gone, between while it fades.
    double opacity() const;
    // The overlay's scale now: 1 shown (and without a scale), less while it grows or shrinks.
    double scale() const;

private:
    QPointer<QWidget> m_overlay;
    OverlayFadeEffect* m_effect;
    const KitMotion& m_motion;
    std::optional<Scale> m_scale;
    KitTransition m_transition;
    bool m_shown = false;
};

} // namespace plim
