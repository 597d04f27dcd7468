/*
 * Plays a short burst of rings and a dot around a point, in an overlay panel that is made once and
 * reused. `ripple` empties the panel, adds layers whose animations all count from one clock
 * reading, and posts `finish` for the moment the last one ends. The generation number ties each
 * `finish` to its ripple, so an older one leaves a newer ripple alone.
 */
#include "effects/CursorHalo.h"

#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/MotionPreferences.h"
#include "effects/OverlayPanel.h"
#include "effects/ShapeLayer.h"
#include "platform/Clock.h"

#include <QPainterPath>

#include <algorithm>

namespace plim {

namespace {

// Scale factors on the ring's diameter of 52: the later ring reaches 83.2, inside the panel's
// 93.6. A factor near 1.8 would use up that room.
constexpr double firstRingGrowth = 1.25;
constexpr double laterRingGrowth = 1.6;
constexpr double startScale = 0.3;

std::shared_ptr<ShapeLayer> circleLayer(double side, Point centre)
{
    // The path lies in the layer's own space, from 0 to `side`; only the position puts it in the
    // panel.
    auto layer = std::make_shared<ShapeLayer>();
    layer->setBounds(Rect(0, 0, side, side));
    layer->setPosition(centre);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    layer->setPath(circle);
    return layer;
}

} // namespace

CursorHalo::CursorHalo(EffectsEnvironment& environment)
    : m_environment(environment)
    , m_color(effectAccentColor())
{
}

CursorHalo::~CursorHalo() = default;

std::vector<CursorHalo::Ring> CursorHalo::rings(bool reduceMotion)
{
    if (reduceMotion) {
        return { Ring { 0, 2.0 } };
    }
    return { Ring { 0, 2.5 }, Ring { 0.07, 1.5 } };
}

void CursorHalo::ripple(Point point)
{
    if (!m_isEnabled) {
        return;
    }
    if (!m_panel) {
        m_panel = std::make_shared<OverlayPanel>(m_environment, Size { panelSide, panelSide });
    }
    OverlayPanel& panel = *m_panel;
    panel.setFrame(Rect(point.x - panelSide / 2, point.y - panelSide / 2, panelSide, panelSide));

    Layer& content = panel.contentLayer();
    // Clearing the layers cuts off the running ripple, and the new generation turns its pending
    // `finish` into a no-op.
    content.removeAllSublayers();
    const int generation = ++m_generation;
    panel.orderFrontRegardless();

    const bool reduceMotion = MotionPreferences::reduceMotion(m_environment.preferences);
    const std::optional<EffectAppearance> appearance = m_environment.preferences.effectiveAppearance();
    const double now = m_environment.clock.uptime();
    const Point centre { panelSide / 2, panelSide / 2 };
    const double duration = MotionPreferences::standardDuration;

    double end = 0;
    for (const Ring& ring : rings(reduceMotion)) {
        auto layer = circleLayer(diameter, centre);
        // Only the ring that starts at once gets the faint fill; the delayed one is an outline.
        layer->setFillColor(
            ring.delay == 0 ? std::optional(m_color.withAlpha(0.1).resolved(appearance)) : std::nullopt);
        layer->setStrokeColor(m_color.withAlpha(0.9).resolved(appearance));
        layer->setLineWidth(ring.lineWidth);
        // Nothing stays on screen once the animation is over.
        layer->setOpacity(0);
        content.addSublayer(layer);

        std::vector<AnimationTrack> tracks { AnimationTrack::basic(AnimatedProperty::opacity, 1, 0) };
        if (!reduceMotion) {
            tracks.push_back(AnimationTrack::basic(AnimatedProperty::transformScale, startScale,
                ring.delay == 0 ? firstRingGrowth : laterRingGrowth));
        }
        Animation animation = Animation::group(std::move(tracks), duration, now + ring.delay);
        animation.timing = TimingFunction::easeOut;
        // Backwards fill concerns the time before the start, which matters for the ring delayed by
        // 0.07. After the end the layer's own opacity of 0 applies.
        animation.fillMode = FillMode::backwards;
        layer->addAnimation(animation, QStringLiteral("ripple"));
        // The latest end wins: with two rings that is 0.07 plus the duration, so the dot below
        // does not extend it.
        end = std::max(end, ring.delay + duration);
    }

    if (!reduceMotion) {
        auto dot = circleLayer(dotDiameter, centre);
        dot->setFillColor(m_color.resolved(appearance));
        dot->setOpacity(0);
        content.addSublayer(dot);
        // The dot swells from 0.2 to 1.2 by 35% of the duration, then shrinks to nothing while it
        // fades.
        Animation press = Animation::group(
            {
                AnimationTrack::keyframes(AnimatedProperty::transformScale, { 0.2, 1.2, 0 }, { 0, 0.35, 1 }),
                AnimationTrack::basic(AnimatedProperty::opacity, 1, 0.2),
            },
            duration, now);
        dot->addAnimation(press, QStringLiteral("press"));
        end = std::max(end, duration);
    }

    // The transaction's completion: once every animation of this ripple has ended, unless a newer
    // ripple has taken the panel over by then.
    m_environment.scheduler.main().postAfter(end, [alive = std::weak_ptr<char>(m_alive), this, generation] {
        // `m_alive` dies with the halo, so `this` is used only after the lock has succeeded.
        if (alive.lock()) {
            finish(generation);
        }
    });
}

void CursorHalo::finish(int generation)
{
    PLIM_ASSERT_ON_QUEUE(m_environment.scheduler.main());
    if (generation != m_generation || !m_panel) {
        return;
    }
    // The panel is emptied and hidden but kept for the next ripple.
    m_panel->contentLayer().removeAllSublayers();
    m_panel->orderOut();
}

} // namespace plim
