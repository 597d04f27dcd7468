/*
 * Connects the aim controller's interfaces to the desktop's reader and autoscroller. Element reads
 * pass straight to the shared reader, while each dragged region gets its own reading and scroller,
 * which the caller owns. The region reading comes from a factory given at construction, and the
 * scroller is built here and wrapped in an adapter.
 */
#include "app/control/AimReaderTargeting.h"

#include "capture/targeting/AimReader.h"
#include "platform/EventSystem.h"
#include "platform/Scheduler.h"

namespace plim {

namespace {

// The autoscroller as the aim controller drives it.
class AutoscrollerScrolling final : public AimRegionScrolling {
public:
    // Takes sole ownership, so dropping the adapter destroys the autoscroller with it. The methods
    // below use the pointer unchecked: it must not be null.
    explicit AutoscrollerScrolling(std::unique_ptr<RegionAutoscroller> scroller)
        : m_scroller(std::move(scroller))
    {
    }

    void start() override { m_scroller->start(); }
    void stop() override { m_scroller->stop(); }
    void registerReading(double shift, double believed, std::optional<SeenSpan> seen, bool measured) override
    {
        m_scroller->registerReading(shift, believed, seen, measured);
    }
    void setContentExtent(std::optional<double> top, std::optional<double> bottom) override
    {
        m_scroller->setContentExtent(top, bottom);
    }
    void waitForStartingPlace() override { m_scroller->waitForStartingPlace(); }
    void startingPlaceRead() override { m_scroller->startingPlaceRead(); }
    void setOnClick(std::function<void(Date)> handler) override { m_scroller->setOnClick(std::move(handler)); }

private:
    std::unique_ptr<RegionAutoscroller> m_scroller;
};

} // namespace

AimReaderTargeting::AimReaderTargeting(AimReader& reader, RegionAutoscroller::Facilities scrolling,
    EventSystem& events, RegionReadingFactory regionReading)
    : m_reader(reader)
    , m_scrolling(scrolling)
    , m_events(events)
    , m_regionReading(std::move(regionReading))
{
}

AccessibilityTarget::AimRead AimReaderTargeting::aimRead(Point point, std::function<void()> refresh)
{
    return m_reader.aimRead(point, std::nullopt, std::move(refresh));
}

std::unique_ptr<AimRegionReading> AimReaderTargeting::makeRegionReading(
    Point anchor, std::function<void(const std::vector<Rect>&)> onBlocks)
{
    // An empty factory is a valid setup and is answered with null. Calling an empty std::function
    // would throw instead.
    if (!m_regionReading) {
        return nullptr;
    }
    return m_regionReading(anchor, std::move(onBlocks));
}

std::unique_ptr<AimRegionScrolling> AimReaderTargeting::makeRegionScrolling(
    Point anchor, std::function<void(double)> onOffset)
{
    // A local reference lets the pointer lambda capture the event system itself and not `this`, so
    // it doesn't depend on this object's lifetime. When the pointer cannot be read, the lambda
    // returns a default Point, so the scroller gets a value on every call.
    EventSystem& events = m_events;
    auto scroller = std::make_unique<RegionAutoscroller>(
        m_scrolling, [&events] { return events.pointerLocation().value_or(Point {}); },
        RegionAutoscroller::desktopWheel(events, m_scrolling.scheduler.main()), std::move(onOffset), anchor);
    return std::make_unique<AutoscrollerScrolling>(std::move(scroller));
}

} // namespace plim
