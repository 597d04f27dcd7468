#pragma once

#include "effects/Animation.h"
#include "model/Point.h"

#include <optional>

namespace plim {

// A change of a whole overlay panel over time: its alpha, its origin on screen, or both. The
// panel takes the new values at once and shows the way there over `duration`.
struct PanelAnimation {
    double duration = 0;
    TimingFunction timing = TimingFunction::linear;
    std::optional<double> alpha;
    std::optional<Point> origin;

    bool operator==(const PanelAnimation&) const = default;
};

} // namespace plim
