#pragma once

#include "capture/elements/PointerNudge.h"

namespace plim {

class EventSystem;

// The nudge through the desktop's event system: a mouse-moved event where the pointer is, from a
// private event source, posted at the hardware level. False when the event system cannot post
// events or cannot say where the pointer is. Main thread; the event system must outlive it.
class EventPointerNudge final : public PointerNudge {
public:
    explicit EventPointerNudge(EventSystem& eventSystem);

    bool nudge() override;

private:
    EventSystem& m_eventSystem;
};

} // namespace plim
