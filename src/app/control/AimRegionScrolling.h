#pragma once

#include "capture/scrolling/ScrolledBlock.h"
#include "model/Date.h"

#include <functional>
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
    // `measured`: the read's pieces told the shift, rather than carried the last one over.
    virtual void registerReading(double shift, double believed, std::optional<SeenSpan> seen, bool measured) = 0;
    virtual void setContentExtent(std::optional<double> top, std::optional<double> bottom) = 0;
    // Nothing scrolls until `startingPlaceRead` (or a short while has passed).
    virtual void waitForStartingPlace() = 0;
    virtual void startingPlaceRead() = 0;
    // Called on the main thread with the date of each whole wheel click it posts, right after it
    // went: the content jumps then, before the offset it reaches is reported.
    virtual void setOnClick(std::function<void(Date)> handler) = 0;
};

} // namespace plim
