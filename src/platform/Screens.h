#pragma once

#include "platform/Screen.h"

#include <vector>

namespace plim {

// The displays of the desktop.
//
// Threads: may be called from any thread; answers the current arrangement, synchronously.
class Screens {
public:
    virtual ~Screens() = default;

    // Every display; the first is the one whose top-left corner is the origin of the
    // accessibility space. Empty when no display is attached.
    virtual std::vector<Screen> screens() const = 0;

    // The frame height of the first screen, 0 without screens: the H of the flip between the
    // accessibility space and the screen space.
    double firstScreenHeight() const
    {
        const std::vector<Screen> all = screens();
        return all.empty() ? 0 : all.front().frame.height();
    }
};

} // namespace plim
