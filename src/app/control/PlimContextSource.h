#pragma once

#include "capture/context/ContextBuilder.h"
#include "model/Point.h"
#include "model/Rect.h"

#include <optional>

namespace plim {

// Builds the context of a plim, as the capture coordinator asks for it: the element at a point
// or a region, in the screen space (origin bottom-left of the first screen, y up). Synchronous,
// main thread; failures are returned.
class PlimContextSource {
public:
    virtual ~PlimContextSource() = default;

    // `moment` (system uptime) is when the key was pressed; `outlined` says whether the element is
    // the one the live outline showed.
    virtual ContextBuilder::Result buildElement(Point point, double moment, bool outlined) = 0;
    // buildElement with what may wait until the plim is on the clipboard left to `rest`
    // (ContextBuilder::buildElementStaged). By default all is built at once.
    virtual ContextBuilder::Staged buildElementStaged(Point point, double moment, bool outlined)
    {
        return ContextBuilder::Staged { buildElement(point, moment, outlined), {} };
    }
    virtual ContextBuilder::Result buildRegion(const Rect& rect, const std::optional<Rect>& box) = 0;
};

} // namespace plim
