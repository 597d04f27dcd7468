#pragma once

#include "app/control/AimRegionReading.h"
#include "app/control/AimRegionScrolling.h"
#include "capture/targeting/AccessibilityTargetAimRead.h"
#include "model/Point.h"
#include "model/Rect.h"

#include <functional>
#include <memory>
#include <vector>

namespace plim {

// What the aim controller reads of other applications: the element under the pointer, and for a
// region the live reading of its text blocks and the autoscroller. Points are in the screen
// space. Main thread only; callbacks arrive on the main thread.
class AimTargeting {
public:
    virtual ~AimTargeting() = default;

    // The quick read behind the live outline, for whatever application is at `point`. When it
    // starts background work for the element, it calls `refresh` once later (may be empty).
    virtual AccessibilityTarget::AimRead aimRead(Point point, std::function<void()> refresh) = 0;

    // None when the desktop cannot read regions live; the region is then its dragged box.
    virtual std::unique_ptr<AimRegionReading> makeRegionReading(
        Point anchor, std::function<void(const std::vector<Rect>&)> onBlocks)
        = 0;

    // None when the desktop cannot scroll for a region.
    virtual std::unique_ptr<AimRegionScrolling> makeRegionScrolling(
        Point anchor, std::function<void(double)> onOffset)
        = 0;
};

} // namespace plim
