#pragma once

#include "app/control/AimTargeting.h"
#include "capture/scrolling/RegionAutoscroller.h"

namespace plim {

class AimReader;
class EventSystem;
class SerialQueue;

// The aim controller's reads on the desktop: the aim reader for the element under the pointer,
// the region autoscroller for dragged regions, and the live region reading that the owner hands
// in (none: a region is its dragged box, without text blocks). The reader, the facilities and
// the event system must outlive it. Main thread.
class AimReaderTargeting final : public AimTargeting {
public:
    using RegionReadingFactory = std::function<std::unique_ptr<AimRegionReading>(
        Point anchor, std::function<void(const std::vector<Rect>&)> onBlocks)>;

    AimReaderTargeting(AimReader& reader, RegionAutoscroller::Facilities scrolling, EventSystem& events,
        RegionReadingFactory regionReading = {});

    AccessibilityTarget::AimRead aimRead(Point point, std::function<void()> refresh) override;
    std::unique_ptr<AimRegionReading> makeRegionReading(
        Point anchor, std::function<void(const std::vector<Rect>&)> onBlocks) override;
    std::unique_ptr<AimRegionScrolling> makeRegionScrolling(
        Point anchor, std::function<void(double)> onOffset) override;

private:
    AimReader& m_reader;
    RegionAutoscroller::Facilities m_scrolling;
    EventSystem& m_events;
    RegionReadingFactory m_regionReading;
};

} // namespace plim
