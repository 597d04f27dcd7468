/*
 * Adds or removes one keyed, endlessly repeating dash-phase animation on an outline; the caller's
 * flag decides whether there is anything to do.
 */
#include "effects/MarchingAnts.h"

#include "effects/ShapeLayer.h"

namespace plim {

void MarchingAnts::update(ShapeLayer& outline, bool& running, bool reduceMotion, double now)
{
    if (reduceMotion) {
        stop(outline, running);
        return;
    }
    if (running) {
        return;
    }
    // The travel of -20 is two whole 6 + 4 dash periods, so each repeat starts on the dashes the
    // last one ended with.
    Animation crawl = Animation::basic(AnimatedProperty::lineDashPhase, 0, phaseTravel, duration, now);
    crawl.timing = TimingFunction::linear;
    crawl.repeat = Repeat::indefinitely;
    outline.addAnimation(crawl, QString::fromLatin1(key));
    running = true;
}

void MarchingAnts::stop(ShapeLayer& outline, bool& running)
{
    if (!running) {
        return;
    }
    outline.removeAnimation(QString::fromLatin1(key));
    running = false;
}

void MarchingAnts::styleOutline(ShapeLayer& outline)
{
    outline.setLineWidth(2);
    outline.setLineDashPattern({ 6, 4 });
    outline.setLineJoin(Qt::RoundJoin);
}

} // namespace plim
