#pragma once

namespace plim {

class ShapeLayer;

// The crawl of a dashed outline: the dash phase runs from 0 to -20 every 0.6 s, forever, so the
// 10-point dash period moves along the ring once every 0.3 s. Under Reduce Motion the ring stays
// dashed but still.
struct MarchingAnts {
    static constexpr const char* key = "ants";
    static constexpr double duration = 0.6;
    static constexpr double phaseTravel = -20;
    // The phase is drawn in whole points, so the dashes move a point at a time, once a step.
    static constexpr double stepDuration = duration / -phaseTravel;

    // Starts or stops the crawl on `outline` to match the wish for less motion; `running` is the
    // owner's record of whether it runs, so a running crawl is left alone.
    static void update(ShapeLayer& outline, bool& running, bool reduceMotion, double now);

    // For an outline just drawn in a new place: the crawl's next step is taken at `now`, drawn in
    // the frame that moves the outline rather than as a frame of its own a few milliseconds
    // later, and the steps after it keep their instants. A person sees the same march; one step
    // comes less than a step early. Does nothing when the crawl is not running, or holds a step
    // taken so and not yet due.
    static void rebase(ShapeLayer& outline, bool running, double now);

    static void stop(ShapeLayer& outline, bool& running);

    // The stroke both outlines share: 2 points wide, 6 on and 4 off, round joins.
    static void styleOutline(ShapeLayer& outline);
};

} // namespace plim
