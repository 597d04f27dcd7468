#pragma once

#include "capture/scrolling/PinRecords.h"
#include "platform/AXUIElement.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace plim {
class Accessibility;
class Screens;
} // namespace plim

// The reads and the decision behind the comment pins: where a commented element is and what of
// it is visible, whether a window covers it, and whether it is still the element that was
// commented. Plain functions without state; all may run on any thread (the pin overlay runs
// them in a background task). Nothing throws or logs: a read that fails gives no answer, so a
// pin gets no new verdict rather than a wrong one.
namespace plim::PinProbe {

// The ancestors whose frames clip an element: "AXScrollArea", "AXWebArea", "AXWindow".
const QSet<QString>& clippingRoles();
// The deepest ancestor walk.
inline constexpr int maximumAncestors = 64;

// Where `element` is, what of it is visible, its window and whether that is minimized, or that
// it is gone. Sets `timeout` (seconds) on the element first; it stays set on it. None when the
// element could not be read but may still exist; `alive` tells whether a process still runs
// (isAlive below, unless a caller knows better).
bool isAlive(ProcessId pid);
std::optional<PinElementState> state(Accessibility& accessibility, const AXUIElement& element, float timeout,
    const std::function<bool(ProcessId)>& alive = isAlive);

// The on-screen windows, front to back.
std::vector<PinWindow> windows(const Screens& screens);

// Whether one pin is shown, and where, from a state (none: gone), the window list, this
// program's own process id and the pin's anchor.
PinVerdict verdict(const std::optional<PinElementState>& state, const std::vector<PinWindow>& windows,
    ProcessId ownPID, const PinAnchor& anchor);

// Hidden with otherSpace when a living process has no window in a non-empty list; none
// otherwise, and the element is read.
std::optional<PinVerdict> precheck(ProcessId pid, bool alive, const std::vector<PinWindow>& windows);

// Ties a target rectangle to its element's frame.
PinAnchor anchor(const Rect& target, const Rect& elementFrame);

// Whether two (role, label) pairs name the same target: roles equal without a leading "AX" and
// letter case, labels equal after normalizedLabel (two absent labels match).
bool isSameTarget(const QString& role, const std::optional<QString>& label, const QString& otherRole,
    const std::optional<QString>& otherLabel);
// Words joined by single spaces, lower-cased; none for an absent or blank label.
std::optional<QString> normalizedLabel(const std::optional<QString>& label);

// The element's process id, 0 when it cannot be read.
ProcessId pid(Accessibility& accessibility, const AXUIElement& element);

// Whether a process with that id exists (a signal-0 probe that succeeds or is refused for lack
// of permission). An id of 0 or less is never alive: the probe would ask about a process group.
bool isAlive(ProcessId pid);

// The element at a point (accessibility space) of the whole desktop, asked with `timeout`.
std::optional<AXUIElement> elementAt(Accessibility& accessibility, Point point, float timeout);

// The window of an element: itself when it is one, its "AXWindow", or the first window among
// its ancestors (at most 64 steps).
std::optional<AXUIElement> windowOf(Accessibility& accessibility, const AXUIElement& element);

} // namespace plim::PinProbe
