#pragma once

#include "app/control/AimRegionReading.h"
#include "capture/targeting/RegionPeek.h"

#include <memory>

namespace plim {

// The live region reading of accessibility targeting as the aim controller drives it. Owns the
// reading: dropping this object stops it. Main thread.
class PeekRegionReading final : public AimRegionReading {
public:
    explicit PeekRegionReading(std::unique_ptr<RegionPeek> peek);

    void update(const Rect& region) override;
    void setOffset(double offset) override;
    void noteClick(Date at) override;
    void setOnContentExtent(ExtentHandler handler) override;
    void setOnRegistration(RegistrationHandler handler) override;
    void setOnStartingPlaceRead(std::function<void()> handler) override;

private:
    std::unique_ptr<RegionPeek> m_peek;
};

} // namespace plim
