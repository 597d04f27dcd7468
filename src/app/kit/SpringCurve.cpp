/*
 * Evaluates the exact solution of a damped spring, with no stepping, so any time can be asked for
 * in any order. Both methods derive the natural frequency and the damping ratio, then branch on
 * the ratio; stiffness and mass must be above zero.
 */
#include "app/kit/SpringCurve.h"

#include <cmath>

namespace plim {

namespace {

constexpr double settledWithin = 0.001;

} // namespace

double SpringCurve::displacementAt(double t) const
{
    if (t <= 0) {
        return 1;
    }
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    if (zeta < 1) {
        const double decay = zeta * omega;
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
    }
    // Critical damping needs its own formula: the one below would divide zero by zero, as its two
    // rates become equal.
    if (zeta == 1) {
        return std::exp(-omega * t) * (1 + omega * t);
    }
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double fast = -zeta * omega - root;
    const double slow = -zeta * omega + root;
    // Two decaying exponentials weighted to give 1 at time 0 with no starting speed; the slower
    // one governs the tail.
    return (fast * std::exp(slow * t) - slow * std::exp(fast * t)) / (fast - slow);
}

double SpringCurve::settlingDuration() const
{
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    if (zeta < 1) {
        // The swing stays inside its decaying envelope, amplitude × e^(−ζωt).
        const double decay = zeta * omega;
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        const double amplitude = std::sqrt(1 + (decay / damped) * (decay / damped));
        // Solves for when the envelope reaches the threshold. The default spring has a decay of
        // 6.875 and an amplitude of about 1.099, which gives about 1.02 seconds.
        return std::log(amplitude / settledWithin) / decay;
    }
    // No overshoot: the displacement only falls; find where it passes the threshold.
    double low = 0;
    double high = 1;
    // Doubles until the threshold lies between the bounds; the limit ends the search for a very
    // slow spring.
    while (displacementAt(high) > settledWithin && high < 3600) {
        high *= 2;
    }
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (displacementAt(mid) > settledWithin ? low : high) = mid;
    }
    // The upper bound is returned because it is the side already within the threshold when the
    // search found one.
    return high;
}

} // namespace plim
