#include "capture/elements/EventPointerNudge.h"

#include "platform/EventSystem.h"

namespace plim {

EventPointerNudge::EventPointerNudge(EventSystem& eventSystem)
    : m_eventSystem(eventSystem)
{
}

bool EventPointerNudge::nudge()
{
    if (!m_eventSystem.supports(EventCapability::postEvents)) {
        return false;
    }
    const std::optional<Point> pointer = m_eventSystem.pointerLocation();
    if (!pointer) {
        return false;
    }
    return m_eventSystem.postMouseMoved(*pointer, EventSourceState::privateState, EventTapLocation::hid);
}

} // namespace plim
