#pragma once

#include <optional>

namespace plim::MediaContext {

// What two readings of a seek slider say about the media: playing, paused (both at the newer
// reading's position), or not known yet.
struct SliderRefresh {
    enum class Case { playing, paused, unverified };

    Case kind = Case::unverified;
    // The newer reading; absent for unverified.
    std::optional<double> position;

    static SliderRefresh playing(double position) { return { Case::playing, position }; }
    static SliderRefresh paused(double position) { return { Case::paused, position }; }
    static SliderRefresh unverified() { return { Case::unverified, std::nullopt }; }

    bool operator==(const SliderRefresh&) const = default;
};

} // namespace plim::MediaContext
