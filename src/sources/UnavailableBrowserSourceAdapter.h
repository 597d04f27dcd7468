#pragma once

#include "sources/BrowserSourceAdapter.h"

namespace plim {

// The adapter for a system without a browser integration: not available, captures nothing. Both
// calls complete at once, before returning, and have no other effect.
class UnavailableBrowserSourceAdapter final : public BrowserSourceAdapter {
public:
    void isAvailable(AvailabilityHandler done) const override;
    void capture(CaptureHandler done) const override;
};

} // namespace plim
