/*
 * Fades a widget in and out, with an optional change of scale, by way of a graphics effect
 * installed on it. setShown() records the new state, takes the effect's present opacity as the
 * starting point and starts a transition, whose callback updates the effect at each step and hides
 * the widget when a departure ends. enterAgain() sets the effect back to its starting look and
 * then goes through setShown() as well.
 */
#include "app/history/OverlayFade.h"

#include "app/kit/KitMotion.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

namespace plim {

// Draws its widget at an opacity and a scale about an anchor; at full opacity and size it draws
// the widget untouched.
class OverlayFadeEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    void set(double opacity, double scale, QPointF anchor)
    {
        m_opacity = opacity;
        m_scale = scale;
        m_anchor = anchor;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        if (m_opacity <= 0) {
            return;
        }
        if (m_opacity >= 1 && m_scale == 1) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_scale != 1) {
            // Moving the origin to the anchor keeps that point still while the rest scales: with
            // the anchor at x = 10 and a scale of 0.5, 10 stays at 10 and 30 lands on 20.
            painter->translate(m_anchor);
            painter->scale(m_scale, m_scale);
            painter->translate(-m_anchor);
        }
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_opacity = 1;
    double m_scale = 1;
    QPointF m_anchor;
};

OverlayFade::OverlayFade(QWidget& overlay, const KitMotion& motion, std::optional<Scale> scale)
    : m_overlay(&overlay)
    , m_effect(new OverlayFadeEffect(&overlay))
    , m_motion(motion)
    , m_scale(std::move(scale))
    , m_transition(motion)
{
    // Shown unless hidden on purpose: a child not yet shown with its window counts as shown.
    m_shown = !(overlay.isHidden() && overlay.testAttribute(Qt::WA_WState_ExplicitShowHide));
    m_effect->set(m_shown ? 1 : 0, 1, QPointF());
    overlay.setGraphicsEffect(m_effect);
}

double OverlayFade::opacity() const
{
    return m_overlay && !m_overlay->isHidden() ? m_effect->opacity() : 0;
}

double OverlayFade::scale() const
{
    return m_effect->scale();
}

void OverlayFade::setShown(bool shown)
{
    if (!m_overlay || shown == m_shown) {
        return;
    }
    m_shown = shown;
    // Opacity and scale move together: the progress of one gives the other.
    const double fromOpacity = m_overlay->isHidden() ? 0 : m_effect->opacity();
    const double toOpacity = shown ? 1 : 0;
    const double least = m_scale ? m_scale->from : 1;
    // With `from` at 0.9, an opacity of 0.5 gives a scale of 0.95 and an opacity of 1 gives full
    // size. Without a scale, `least` is 1 and the result stays 1.
    const auto scaleAt = [least](double opacity) { return least + (1 - least) * opacity; };
    const QPointF anchor = m_scale && m_scale->anchor ? m_scale->anchor() : QPointF();
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (shown) {
        m_overlay->show();
    }
    QPointer<QWidget> overlay = m_overlay;
    OverlayFadeEffect* effect = m_effect;
    m_transition.start(m_motion.reduceMotion() ? 0 : KitMotion::standardDuration, TimingFunction::easeOut,
        [overlay, effect, fromOpacity, toOpacity, scaleAt, anchor, shown](double progress) {
            // The overlay owns the effect, so once the overlay is gone `effect` must not be
            // touched either.
            if (!overlay) {
                return;
            }
            const double opacity = fromOpacity + (toOpacity - fromOpacity) * progress;
            effect->set(opacity, scaleAt(opacity), anchor);
            if (progress >= 1 && !shown) {
                overlay->hide();
            }
        });
}

void OverlayFade::enterAgain()
{
    if (!m_overlay) {
        return;
    }
    m_transition.finish();
    if (!m_motion.reduceMotion()) {
        m_effect->set(0, m_scale ? m_scale->from : 1, QPointF());
        // setShown() returns early when the state already matches, so the state is cleared to make
        // the fade run. Under reduced motion it is left alone, and an overlay already shown stays
        // as it is.
        m_shown = false;
    }
    setShown(true);
}

} // namespace plim
