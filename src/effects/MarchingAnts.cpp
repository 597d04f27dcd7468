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
    // Until the step taken early was due, the crawl holds it: a ring moved again meanwhile takes
    // no second one, so the crawl never runs ahead of its pace.
    if (!running || !crawl || now < crawl->beginTime) {
        return;
    }
    const std::optional<double> next = crawl->nextStepAt(AnimatedProperty::lineDashPhase, now, 1);
    if (!next) {
        return;
    }
    // The phase a step on from the one drawn now (the outline draws it rounded to a whole point).
    // The crawl comes round to the same dashes after a whole travel, so it may be taken a travel
    // further on; it is taken below zero, where the crawl, starting half a point above it, rounds
    // onto it exactly (a half rounds away from zero) and passes the next half point, where the
    // drawing changes, a whole step after it starts.
    const double shown = std::round(outline.presentedValue(AnimatedProperty::lineDashPhase, now));
    double stepped = std::fmod(shown - 1, -phaseTravel);
    if (stepped >= 0) {
        stepped += phaseTravel;
    }
    // It starts when the step was due, so the steps after it keep their instants, and draws its
    // first phase before then: from now, and at the panel's last frame too, which tells what a
    // frame changes from what the layers draw at that one.
    addCrawl(outline, stepped + 0.5, *next, FillMode::backwards);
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
