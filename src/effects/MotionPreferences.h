#pragma once

namespace plim {

class EffectPreferences;

// The effects' one question about motion and their standard durations. The flag is read afresh at
// every call: each effect asks at the moment it animates, so a change applies to the next effect.
struct MotionPreferences {
    // The press ripple and the toast's fade in and out.
    static constexpr double standardDuration = 0.18;
    // The ring flash's fade-out.
    static constexpr double flashFadeDuration = 0.12;

    static bool reduceMotion(const EffectPreferences& preferences);

    // A requested duration brought into 0 to 0.18 s.
    static double clampedDuration(double seconds);
};

} // namespace plim
