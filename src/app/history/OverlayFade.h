#pragma once

#include "app/kit/KitTransition.h"

#include <QPointer>

class QGraphicsOpacityEffect;
class QWidget;

namespace plim {

class KitMotion;

// Shows and hides one of the history window's overlays (the filter menu, the delete-all
// question) with a fade over the kit's 0.18 s, eased out. A leaving overlay takes no clicks while
// it fades and is hidden at the end; one shown again midway fades back from where it was. Which
// changes fade when the desktop asks for less motion is the caller's: `Motion::always` fades
// anyway (a fade is no movement), `Motion::unlessReduced` then shows and hides at once.
// Main thread; the motion must outlive it, the widget may go first.
class OverlayFade {
public:
    enum class Motion { always, unlessReduced };

    OverlayFade(QWidget& overlay, const KitMotion& motion, Motion kind);
    OverlayFade(const OverlayFade&) = delete;
    OverlayFade& operator=(const OverlayFade&) = delete;

    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // The overlay's opacity now: 1 shown, 0 gone, between while it fades.
    double opacity() const;

private:
    QPointer<QWidget> m_overlay;
    QGraphicsOpacityEffect* m_effect;
    const KitMotion& m_motion;
    Motion m_kind;
    KitTransition m_transition;
    bool m_shown = false;
};

} // namespace plim
