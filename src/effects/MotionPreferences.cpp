/*
 * Reads the motion flag and bounds requested durations.
 */
#include "effects/MotionPreferences.h"

#include "effects/EffectPreferences.h"

#include <algorithm>
#include <cmath>

namespace plim {

bool MotionPreferences::reduceMotion(const EffectPreferences& preferences)
{
    return preferences.accessibilityDisplayShouldReduceMotion();
}

double MotionPreferences::clampedDuration(double seconds)
{
    // NaN compares false with both bounds, so std::clamp would let it through.
    if (std::isnan(seconds)) {
        return 0;
    }
    return std::clamp(seconds, 0.0, standardDuration);
}

} // namespace plim
