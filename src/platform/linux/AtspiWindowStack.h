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
    // Called on the thread that asks for the stack, once its event loop runs: a stack told of its
    // changes reads the notices as they come from then on, until it is told to stop (on that
    // thread too). A stack that asks afresh every time has nothing to follow.
    virtual void followChanges() {}
    virtual void stopFollowingChanges() {}
};

} // namespace plim
