#pragma once

namespace plim {

// A damped spring released at rest from a displacement of 1: how much of the displacement is
// left at a time, and when it has settled. The tag's swing rides on one (damping 11, stiffness
// 220, mass 0.8: it overshoots a little and settles in about a second). Pure.
struct SpringCurve {
    double damping = 11;
    double stiffness = 220;
    double mass = 0.8;

    // The share of the displacement left at `t` seconds (1 at 0; it crosses 0 when the spring
    // overshoots).
    double displacementAt(double t) const;

    // The time after which the displacement stays within a thousandth of the start.
    double settlingDuration() const;
};

} // namespace plim
