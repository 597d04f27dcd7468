#pragma once

#include "platform/linux/AtspiStackedWindow.h"

#include <vector>

namespace plim {

// The on-screen top-level windows from front to back: what the element-at-a-point search asks
// first, to know which application is under the point. Called on the accessibility worker thread.
class AtspiWindowStack {
public:
    virtual ~AtspiWindowStack() = default;
    virtual std::vector<AtspiStackedWindow> frontToBack() = 0;
};

} // namespace plim
