#pragma once

#include "capture/scrolling/ScrolledBlock.h"
#include "model/Date.h"
#include "model/Rect.h"

#include <functional>
#include <optional>

namespace plim {

// The live reading of the text blocks under a dragged region, as the aim controller uses it: it
// is made with the anchor and a callback that receives the frames of the blocks under the
// region (screen space) whenever they change, on the main thread. Dropping it stops the reading.
class AimRegionReading {
public:
    using ExtentHandler = std::function<void(std::optional<double> top, std::optional<double> bottom)>;
    // The offset passed to the merge of a read, then the value the merge returned, and how far the
    // read's text reaches on from what the area showed (content coordinates), and whether the
    // read's pieces told the shift rather than carried the last one over.
    using RegistrationHandler
        = std::function<void(double passedOffset, double merged, std::optional<SeenSpan> seen, bool measured)>;

    virtual ~AimRegionReading() = default;

    // Reads again under `region` (screen space).
    virtual void update(const Rect& region) = 0;
    // The scroll offset the autoscroller reported; keeps the blocks read before scrolling.
    virtual void setOffset(double offset) = 0;
    // The autoscroller posted a whole wheel click at `at`: what is read across it is not gathered.
    virtual void noteClick(Date at) = 0;
    // Called at once when either end of the content is already known.
    virtual void setOnContentExtent(ExtentHandler handler) = 0;
    virtual void setOnRegistration(RegistrationHandler handler) = 0;
    // Called once a whole read of what the region starts on is in (at once when it already is).
    virtual void setOnStartingPlaceRead(std::function<void()> handler) = 0;
};

} // namespace plim
