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

    // Starts or stops the crawl on `outline` to match the wish for less motion; `running` is the
    // owner's record of whether it runs, so a running crawl is left alone.
    static void update(ShapeLayer& outline, bool& running, bool reduceMotion, double now);

    static void stop(ShapeLayer& outline, bool& running);

    // The stroke both outlines share: 2 points wide, 6 on and 4 off, round joins.
    static void styleOutline(ShapeLayer& outline);
};

} // namespace plim
