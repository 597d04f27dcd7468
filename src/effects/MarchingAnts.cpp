#include "effects/MarchingAnts.h"

#include "effects/ShapeLayer.h"

#include <cmath>
#include <optional>

namespace plim {

namespace {

void addCrawl(ShapeLayer& outline, double from, double now, FillMode fill)
{
    Animation crawl = Animation::basic(AnimatedProperty::lineDashPhase, from, from + MarchingAnts::phaseTravel,
        MarchingAnts::duration, now);
    crawl.timing = TimingFunction::linear;
    crawl.repeat = Repeat::indefinitely;
    crawl.fillMode = fill;
    outline.addAnimation(crawl, QString::fromLatin1(MarchingAnts::key));
}

} // namespace

void MarchingAnts::update(ShapeLayer& outline, bool& running, bool reduceMotion, double now)
{
    if (reduceMotion) {
        stop(outline, running);
        return;
    }
    if (running) {
        return;
    }
    addCrawl(outline, 0, now, FillMode::removed);
    running = true;
}

void MarchingAnts::rebase(ShapeLayer& outline, bool running, double now)
{
    static_assert(phaseTravel < 0, "the half point above the drawn phase is the side it comes from");
    const Animation* crawl = outline.animation(QString::fromLatin1(key));
    if (!running || !crawl) {
        return;
    }
    // A step due half a step or more from now is a frame of its own anyway, and is left where it
    // falls: putting it off costs the crawl a step, since the panel's frame woken for the old
    // step, with nothing new to draw, holds its next one back by a frame interval.
    const std::optional<double> next = crawl->nextStepAt(AnimatedProperty::lineDashPhase, now, 1);
    if (!next || *next - now >= stepDuration / 2) {
        return;
    }
    // One begun less than a step ago keeps the step it set: a ring moved again and again, more
    // often than a step, still crawls, if a step at a time between the moves.
    if (now - crawl->beginTime < stepDuration) {
        return;
    }
    // The crawl comes round to the same dashes after a whole travel, so the phase drawn now may
    // be taken a travel further on. It is taken below zero: the crawl then starts half a point
    // above it, where a half rounds away from zero onto it exactly, and passes the next half
    // point, where the drawing changes, a whole step later.
    // (The outline draws its phase rounded to a whole point.)
    const double shown = std::round(outline.presentedValue(AnimatedProperty::lineDashPhase, now));
    double drawn = std::fmod(shown, -phaseTravel);
    if (drawn >= 0) {
        drawn += phaseTravel;
    }
    // Before now it draws these dashes too, as the outline did: a panel tells what its next frame
    // changes from what the layers draw at its last frame, which came before this crawl began.
    addCrawl(outline, drawn + 0.5, now, FillMode::backwards);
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
