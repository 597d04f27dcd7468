/*
 * Turns a pointer height into a signed scroll speed: edgeSpeed finds the depth into the nearer
 * edge band and picks the sign, and ramp converts that depth.
 */
#include "capture/scrolling/Autoscroll.h"

#include <algorithm>
#include <cmath>

namespace plim::Autoscroll {

double edgeSpeed(double y, double minY, double maxY, double band)
{
    if (!(maxY > minY) || !(band > 0)) {
        return 0;
    }
    // For a viewport 0 to 100 with band 24, y = 90 is 14 deep, giving 2 + 12 * 14 / 24 = 9.
    const double below = y - (maxY - band);
    const double above = (minY + band) - y;
    if (below > 0 && below >= above) {
        return ramp(below, band);
    }
    if (above > 0) {
        return -ramp(above, band);
    }
    return 0;
}

double ramp(double depth, double band)
{
    if (depth <= band) {
        return slowSpeed + (edgeRate - slowSpeed) * depth / band;
    }
    // Depth 104 with band 24 is 80 beyond the edge: 14 + 80 * 34 / 160 = 31.
    return edgeRate + std::min(overshoot, depth - band) * (maxSpeed - edgeRate) / overshoot;
}

double rounded(double value)
{
    return std::round(value);
}

} // namespace plim::Autoscroll
