/*
 * Shows a curved line between two screen points in a panel of its own. `show` removes the previous
 * string, sizes a panel around both points, moves them into its coordinates and adds a single
 * shape layer, which `stringLayer` later finds as the first sublayer.
 */
#include "effects/HangingString.h"

#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/MotionPreferences.h"
#include "effects/OverlayPanel.h"
#include "effects/ShapeLayer.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

constexpr double sagFactor = 0.25;
constexpr double minimumSag = 18;
constexpr double maximumSag = 60;
constexpr double drawDuration = 0.3;

} // namespace

HangingString::HangingString(EffectsEnvironment& environment)
    : m_environment(environment)
    , m_color(EffectColor::label())
{
}

HangingString::~HangingString()
{
    hide();
}

QPainterPath HangingString::stringPath(Point a, Point b)
{
    const double distance = std::hypot(b.x - a.x, b.y - a.y);
    // A quarter of the distance, held between 18 and 60: points 40 apart sag by 18, 200 apart by
    // 50, 400 apart by 60.
    const double sag = std::min(std::max(distance * sagFactor, minimumSag), maximumSag);
    QPainterPath path(a.toQPointF());
    // The second control point lies `margin` beyond `b` on both axes, which is still inside the
    // frame that `show` builds, so the two must use the same margin.
    path.cubicTo(QPointF(a.x - 4, (a.y + b.y) / 2 - sag), QPointF(b.x + margin, b.y + margin), b.toQPointF());
    return path;
}

void HangingString::show(Point from, Point to)
{
    hide();
    // The margin also gives the panel a size when the points share a coordinate: equal x values
    // still make it 80 wide.
    const Rect frame(std::min(from.x, to.x) - margin, std::min(from.y, to.y) - margin,
        std::abs(from.x - to.x) + 2 * margin, std::abs(from.y - to.y) + 2 * margin);
    auto panel = std::make_shared<OverlayPanel>(m_environment, frame.size);
    panel->setFrame(frame);

    // The smaller coordinate on each axis lands at `margin`, here 40.
    const Point a { from.x - frame.minX(), from.y - frame.minY() };
    const Point b { to.x - frame.minX(), to.y - frame.minY() };
    Layer& content = panel->contentLayer();
    auto string = std::make_shared<ShapeLayer>();
    string->setFrame(content.bounds());
    string->setPath(stringPath(a, b));
    string->setFillColor(std::nullopt);
    string->setStrokeColor(m_color.withAlpha(0.5).resolved(m_environment.preferences.effectiveAppearance()));
    string->setLineWidth(1.2);
    string->setLineCap(Qt::RoundCap);
    content.addSublayer(string);

    m_panel = panel;
    panel->orderFrontRegardless();
    // The layer's model value for `strokeEnd` is 1, so the string is whole when the animation is
    // skipped or over.
    if (!MotionPreferences::reduceMotion(m_environment.preferences)) {
        Animation draw
            = Animation::basic(AnimatedProperty::strokeEnd, 0, 1, drawDuration, m_environment.clock.uptime());
        draw.timing = TimingFunction::easeOut;
        string->addAnimation(draw, QStringLiteral("draw"));
    }
}

void HangingString::hide()
{
    if (m_panel) {
        m_panel->orderOut();
        m_panel.reset();
    }
}

const ShapeLayer* HangingString::stringLayer() const
{
    if (!m_panel || m_panel->contentLayer().sublayers().empty()) {
        return nullptr;
    }
    // The cast gives null if the first sublayer is not a shape.
    return dynamic_cast<const ShapeLayer*>(m_panel->contentLayer().sublayers().front().get());
}

} // namespace plim
