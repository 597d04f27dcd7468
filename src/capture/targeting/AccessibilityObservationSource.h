#pragma once

#include "capture/context/ContextBuilderObservationSource.h"

namespace plim {

class PointObserver;
class RegionObserver;
class Screens;

// The context builder's reads over the live desktop: the point observation and the region
// observation of accessibility targeting. The builder hands its point over in the accessibility
// space while the point observation takes the screen space, so the point is converted here
// against the first screen's height. A process that is not trusted for accessibility reads
// nothing: the observers' failure becomes "no observation".
//
// Main thread only, synchronous, like the observers it calls. The observers and the screens
// must outlive it.
class AccessibilityObservationSource final : public ContextBuilderObservationSource {
public:
    AccessibilityObservationSource(PointObserver& points, RegionObserver& regions, const Screens& screens);
    AccessibilityObservationSource(const AccessibilityObservationSource&) = delete;
    AccessibilityObservationSource& operator=(const AccessibilityObservationSource&) = delete;

    std::optional<AXObservation> observe(Point point, bool preferAimed, float messagingTimeout) override;
    Staged observeStaged(Point point, bool preferAimed, float messagingTimeout) override;
    std::optional<RegionObservation> observeRegion(
        const std::optional<Rect>& box, const Rect& rect, float messagingTimeout) override;

private:
    PointObserver& m_points;
    RegionObserver& m_regions;
    const Screens& m_screens;
};

} // namespace plim
