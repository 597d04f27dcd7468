#pragma once

#include "capture/elements/AXCapture.h"
#include "model/Point.h"
#include "platform/ProcessId.h"

#include <optional>

namespace plim {

class Accessibility;
class Clock;
class ContentRoleRules;
class EventSystem;
class PointerNudge;
class Screens;
class Sleeper;
class Workspace;

// The reads at a point that may touch the desktop or take long: nudging the pointer so a player
// shows its hidden controls before a deeper read, and a full capture of the tree at a point.
// Synchronous on the main thread; the waits go through the Sleeper. Points given in are in the
// screen space. Nothing throws.
class PlayerReveal {
public:
    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Screens& screens;
        const EventSystem& eventSystem;
        const Clock& clock;
        Sleeper& sleeper;
        PointerNudge& nudge;
        const ContentRoleRules& roleRules;
    };

    explicit PlayerReveal(Facilities facilities);
    PlayerReveal(const PlayerReveal&) = delete;
    PlayerReveal& operator=(const PlayerReveal&) = delete;

    // Nudges the pointer, unless it moved more than 2 pt away from the point or the window under
    // it already shows a player, then looks for a player in that window up to 6 times, 40 ms
    // apart. True when one showed up.
    bool revealPlayerControls(Point screenPoint);

    // The tree of the element described at the point, walked up `levels` parents (never to the
    // application): 6000 elements, 5 s, under a 1.0 s messaging time-out. None without trust or
    // element.
    std::optional<AXCapture> captureAt(std::optional<ProcessId> target, int levels, Point screenPoint);

private:
    Facilities m_facilities;
};

} // namespace plim
