#pragma once

#include "model/Point.h"
#include "platform/EventFlags.h"
#include "platform/InputEvent.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// What an event system may be unable to do on a given desktop. Code that needs one of these asks
// first; a call the backend cannot serve answers "refused" (no token, false), never a silent no-op.
enum class EventCapability {
    globalMonitors, // see events addressed to other applications
    localMonitors, // see (and swallow) events addressed to this program's own windows
    keyDownTap, // see chosen key-downs before their application does, and swallow them
    scrollWheelTap, // change or swallow single scroll-wheel events before any application sees them
    postEvents, // post synthetic key, mouse-moved and scroll-wheel events
    idleTime, // seconds since the last event of a type
};

// Where a synthetic event enters the desktop's event stream. The levels differ on desktops that
// have them; a backend without levels treats them alike.
enum class EventTapLocation {
    hid, // as if from the hardware
    session, // where the user's login session sees events
    annotatedSession, // after the session has addressed the event to an application
};

// Whose modifier state a synthetic event starts from.
enum class EventSourceState {
    privateState, // only the flags the event is given
    combinedSession, // the state of the session, as a normal keystroke would be
};

enum class KeyDirection { down, up };

enum class ScrollUnit { pixel, line };

// What a tap does with an event it saw.
enum class TapDisposition {
    pass, // the event goes on (with whatever changes the tap made)
    swallow, // no application sees it
};

// Why the desktop switched a tap off (it was too slow, or the user's input turned it off). A
// disabled tap sees nothing until setTapEnabled(token, true).
enum class TapDisabledReason { timeout, userInput };

// Identifies an installed monitor or tap. Never 0.
using EventToken = std::uint64_t;

// The desktop's input events: the pointer, the modifier keys, monitors of events, taps that see
// events before applications do, and synthetic events.
//
// Coordinates are in the accessibility space (origin top-left of the first screen, y down). Keys
// are virtual key codes (ANSI positions) and modifiers EventFlags; see EventFlags.h.
//
// Threads: the queries (pointerLocation, modifierFlags, secondsSinceLastEvent, supports) may be
// called from any thread. Everything else is main thread only. Monitor handlers and the key-down
// tap handler run on the main thread, from the event loop, never inside a call to this interface;
// the scroll-wheel tap handler runs on a thread of the backend's choosing and must return quickly.
// A handler may remove its own or any other monitor or tap; an event already on its way to a
// removed handler is not delivered to it. A handler that spends long delays the desktop's input
// (a key-down tap holds the keyboard until it answers). Nothing throws.
class EventSystem {
public:
    using GlobalMonitorHandler = std::function<void(const InputEvent&)>;
    // Answers the event to let the original go on (a local monitor cannot change it; what it
    // answers is not looked at), or none to swallow it.
    using LocalMonitorHandler = std::function<std::optional<InputEvent>(const InputEvent&)>;
    // May change the event in place (a scroll tap negating deltas) before passing it on.
    using TapHandler = std::function<TapDisposition(InputEvent&)>;
    using TapDisabledHandler = std::function<void(TapDisabledReason)>;

    virtual ~EventSystem() = default;

    virtual bool supports(EventCapability capability) const = 0;

    // Where the pointer is now; absent when the event system cannot be asked.
    virtual std::optional<Point> pointerLocation() const = 0;

    // The modifier flags held now, device-dependent side bits included; absent when the event
    // system cannot be asked.
    virtual std::optional<EventFlags> modifierFlags() const = 0;

    // Seconds since the last event of this type anywhere on the desktop (the program's own
    // synthetic events included); since start-up when there has been none. Absent when the
    // desktop does not tell (see EventCapability::idleTime).
    virtual std::optional<double> secondsSinceLastEvent(InputEventType type) const = 0;

    // How far one wheel click goes, in the pixel amounts postScrollWheel takes, on a desktop
    // whose wheel moves content only in whole clicks; none where pixel amounts scroll smoothly.
    // An application moves its content by its own measure per click (a few lines, some rows), so
    // content moves in jumps there, and only the click is known beforehand.
    virtual std::optional<std::int32_t> scrollWheelClickPixels() const = 0;

    // Monitors. A global monitor sees the events of the mask addressed to other applications,
    // after they happened (it cannot change them); a local monitor sees those addressed to this
    // program's windows before they are handled and may swallow them. Answers none when the
    // desktop refuses the monitor. A monitor stays until removeMonitor; an unknown or already
    // removed token is ignored.
    virtual std::optional<EventToken> addGlobalMonitor(InputEventMask mask, GlobalMonitorHandler handler) = 0;
    virtual std::optional<EventToken> addLocalMonitor(InputEventMask mask, LocalMonitorHandler handler) = 0;
    virtual void removeMonitor(EventToken token) = 0;

    // A tap on the key-downs of one key with exactly these modifiers (device-independent flags;
    // Caps Lock and Num Lock do not matter), whichever application they are addressed to. The
    // handler decides whether the application still gets the key. Key repeats are reported with
    // isRepeat. Answers none when the desktop refuses the tap (no permission, or another
    // program holds the same key).
    virtual std::optional<EventToken> addKeyDownTap(
        std::uint16_t keyCode, EventFlags modifiers, TapHandler handler, TapDisabledHandler disabled = {})
        = 0;

    // A tap on every scroll-wheel event of the desktop, which may change or swallow each one.
    // Answers none when refused, and always on a desktop without EventCapability::scrollWheelTap.
    virtual std::optional<EventToken> addScrollWheelTap(TapHandler handler, TapDisabledHandler disabled = {})
        = 0;

    // Switches a tap on again after the desktop disabled it, or off. Unknown tokens are ignored.
    virtual void setTapEnabled(EventToken token, bool enabled) = 0;
    virtual void removeTap(EventToken token) = 0;

    // Posts one key event: the key goes down or up with exactly `flags` held for it. A backend
    // whose keyboard carries the modifier state itself presses the modifiers of `flags` the user
    // does not hold and releases around the key those the user holds but `flags` lacks, restoring
    // them afterwards. False when the event could not be made or posted.
    virtual bool postKeyEvent(std::uint16_t keyCode, KeyDirection direction, EventFlags flags,
        EventSourceState source, EventTapLocation tap)
        = 0;

    // Posts a mouse-moved event at `location` (normally where the pointer is, so that the
    // application under it looks again). False when it could not be made or posted.
    virtual bool postMouseMoved(Point location, EventSourceState source, EventTapLocation tap) = 0;

    // Posts a scroll-wheel event at `location`: positive amounts scroll up (content moves down) and
    // left. A backend that scrolls in whole wheel clicks gathers pixel amounts over successive
    // calls and posts a click whenever enough have come together. False when it could not be made
    // or posted.
    virtual bool postScrollWheel(ScrollUnit unit, std::int32_t vertical, std::int32_t horizontal,
        Point location, EventFlags flags, EventSourceState source, EventTapLocation tap)
        = 0;
};

} // namespace plim
