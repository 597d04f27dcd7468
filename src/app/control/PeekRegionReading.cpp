#include "app/control/PeekRegionReading.h"

namespace plim {

PeekRegionReading::PeekRegionReading(std::unique_ptr<RegionPeek> peek)
    : m_peek(std::move(peek))
{
}

void PeekRegionReading::update(const Rect& region)
{
    m_peek->update(region);
}

void PeekRegionReading::setOffset(double offset)
{
    m_peek->setOffset(offset);
}

void PeekRegionReading::noteClick(Date at)
{
    m_peek->noteClick(at);
}

void PeekRegionReading::setOnContentExtent(ExtentHandler handler)
{
    m_peek->setOnContentExtent(std::move(handler));
}

void PeekRegionReading::setOnRegistration(RegistrationHandler handler)
{
    // Both sides name the same: the offset the read was taken at, the shift its merge found, and how
    // far its text reaches.
    m_peek->setOnRegistration(std::move(handler));
}

void PeekRegionReading::setOnStartingPlaceRead(std::function<void()> handler)
{
    m_peek->setOnStartingPlaceRead(std::move(handler));
}

} // namespace plim
