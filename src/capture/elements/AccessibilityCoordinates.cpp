#include "capture/elements/AccessibilityCoordinates.h"

#include "model/CoordinateSpace.h"

namespace plim::AccessibilityTarget {

Point axPoint(const Screens& screens, Point screenPoint)
{
    return toAccessibilitySpace(screenPoint, screens.firstScreenHeight());
}

Point mouseLocation(const EventSystem& eventSystem)
{
    return eventSystem.pointerLocation().value_or(Point { 0, 0 });
}

Rect flip(const Screens& screens, const Rect& rect)
{
    return toScreenSpace(rect, screens.firstScreenHeight());
}

} // namespace plim::AccessibilityTarget
