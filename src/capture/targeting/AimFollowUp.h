#pragma once

#include "model/Point.h"
#include "platform/AXUIElement.h"

#include <functional>

namespace plim {

class Accessibility;

// What the aim read hands every described element to after a full read, and the element of a
// reused read: the media follow-up, which learns in the background the seek-bar slider of the
// window under the pointer.
//
// Main thread; returns at once. `callback` may be called later, on the main thread, when a slider
// was learnt (the pointer aim controller then aims again).
class AimFollowUp {
public:
    virtual ~AimFollowUp() = default;

    // `reads` is the facility the read asked through, which remembers what the read was told: the
    // lookups made at once (the element's window, its document) go through it; the background work
    // does not. `probeDocument`: the read showed nothing and had no target process, so a window
    // showing an audio or video file may have its player's controls hidden. `screenPoint` is where
    // the read was made (screen space).
    virtual void followUpAim(Accessibility& reads, const AXUIElement& described, bool probeDocument,
        std::function<void()> callback, Point screenPoint)
        = 0;

    // An aim read that kept the outline of the full read that described `described` (the pointer
    // stayed on it): what the follow-up learnt then may be refreshed, without a call at once.
    virtual void followUpReuse(const AXUIElement& described, std::function<void()> callback)
    {
        (void)described;
        (void)callback;
    }
};

} // namespace plim
