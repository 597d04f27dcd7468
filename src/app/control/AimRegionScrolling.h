#pragma once

#include <optional>

namespace plim {

// Scrolls the view under a dragged region while the pointer is near or past its edge, as the aim
// controller uses it: made with the anchor and a callback that receives the scroll offset in
// points on the main thread. Dropping it stops the engine.
class AimRegionScrolling {
public:
    virtual ~AimRegionScrolling() = default;

    // No effect while running.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void registerReading(double shift, double believed) = 0;
    virtual void setContentExtent(std::optional<double> top, std::optional<double> bottom) = 0;
    // Nothing scrolls until `startingPlaceRead` (or a short while has passed).
    virtual void waitForStartingPlace() = 0;
    virtual void startingPlaceRead() = 0;
};

} // namespace plim
