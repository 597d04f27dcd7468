#pragma once

#include "sources/WebElementCapture.h"

#include <functional>
#include <optional>

namespace plim {

// Where a browser integration supplies captured web elements. Both calls complete later: the
// callback runs once, on the main thread, possibly before the call returns. A capture reaches a
// context record only through WebElementCapture::sourceContext().
//
// What identifies the element to capture is up to the first adapter that really captures; the
// call takes nothing until then.
class BrowserSourceAdapter {
public:
    using AvailabilityHandler = std::function<void(bool available)>;
    using CaptureHandler = std::function<void(std::optional<WebElementCapture> capture)>;

    virtual ~BrowserSourceAdapter() = default;

    // Whether the adapter can capture at all.
    virtual void isAvailable(AvailabilityHandler done) const = 0;
    // The captured element, or nothing when there is nothing to capture.
    virtual void capture(CaptureHandler done) const = 0;
};

} // namespace plim
