/*
 * Calls each handler synchronously, so it runs before the caller's next line.
 */
#include "sources/UnavailableBrowserSourceAdapter.h"

namespace plim {

void UnavailableBrowserSourceAdapter::isAvailable(AvailabilityHandler done) const
{
    done(false);
}

void UnavailableBrowserSourceAdapter::capture(CaptureHandler done) const
{
    done(std::nullopt);
}

} // namespace plim
