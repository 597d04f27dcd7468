#include "app/history/OverlayFade.h"

#include "app/kit/KitMotion.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace plim {

OverlayFade::OverlayFade(QWidget& overlay, const KitMotion& motion, Motion kind)
    : m_overlay(&overlay)
    , m_effect(new QGraphicsOpacityEffect(&overlay))
    , m_motion(motion)
    , m_kind(kind)
    , m_transition(motion)
{
    m_shown = !overlay.isHidden();
    m_effect->setOpacity(m_shown ? 1 : 0);
    overlay.setGraphicsEffect(m_effect);
}

double OverlayFade::opacity() const
{
    return m_overlay && !m_overlay->isHidden() ? m_effect->opacity() : 0;
}

void OverlayFade::setShown(bool shown)
{
    if (!m_overlay || shown == m_shown) {
        return;
    }
    m_shown = shown;
    const double from = m_overlay->isHidden() ? 0 : m_effect->opacity();
    const double to = shown ? 1 : 0;
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (shown) {
        m_overlay->show();
    }
    const bool animated = m_kind == Motion::always || !m_motion.reduceMotion();
    QPointer<QWidget> overlay = m_overlay;
    QGraphicsOpacityEffect* effect = m_effect;
    m_transition.start(animated ? KitMotion::standardDuration : 0, TimingFunction::easeOut,
        [overlay, effect, from, to, shown](double progress) {
            if (!overlay) {
                return;
            }
            effect->setOpacity(from + (to - from) * progress);
            if (progress >= 1 && !shown) {
                overlay->hide();
            }
        });
}

} // namespace plim
