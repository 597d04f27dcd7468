/*
 * Keeps the input state of a simulated desktop and moves events along two paths. The inject
 * methods end in `inject`, which updates the state and then runs tap and monitor handlers; the
 * post methods end in `record`, which stores the event and calls no handler. Both paths stamp the
 * clock's uptime by event type, and `secondsSinceLastEvent` subtracts that stamp from the present
 * uptime. The mutex covers pointer, flags, stamps and unsupported capabilities, but not the tap
 * and monitor maps or the posted list. It is not recursive, so helpers that lock must be called
 * before a method takes the lock itself.
 */
#include "platform/sim/SimEventSystem.h"

#include "platform/Clock.h"

#include <iterator>

namespace plim::sim {

namespace {

// The modifiers a key tap compares: what the user holds, whichever side, without the locks.
constexpr EventFlags tapModifierMask
    = EventFlag::shift | EventFlag::super | EventFlag::alt | EventFlag::control;

// Shared by posted line scrolls and injected wheels, so equal line counts give equal pixel
// amounts: 3 lines are 30 pixels, -2 lines are -20.
constexpr std::int64_t pixelsPerLine = 10;

// Decides which injected events move the stored pointer. The wheel is left out although its events
// carry a location too.
bool isMouseType(InputEventType type)
{
    // Without a default label, a compiler can warn here when an event type is added but not sorted
    // into either group.
    switch (type) {
    case InputEventType::leftMouseDown:
    case InputEventType::leftMouseUp:
    case InputEventType::rightMouseDown:
    case InputEventType::rightMouseUp:
    case InputEventType::mouseMoved:
    case InputEventType::leftMouseDragged:
    case InputEventType::rightMouseDragged:
    case InputEventType::otherMouseDown:
    case InputEventType::otherMouseUp:
    case InputEventType::otherMouseDragged:
        return true;
    case InputEventType::keyDown:
    case InputEventType::keyUp:
    case InputEventType::flagsChanged:
    case InputEventType::scrollWheel:
        return false;
    }
    return false;
}

// Left-button events, plain moves and non-mouse types all give 0, so 0 alone does not show that a
// button is involved.
int buttonOf(InputEventType type)
{
    switch (type) {
    case InputEventType::rightMouseDown:
    case InputEventType::rightMouseUp:
    case InputEventType::rightMouseDragged:
        return 1;
    case InputEventType::otherMouseDown:
    case InputEventType::otherMouseUp:
    case InputEventType::otherMouseDragged:
        return 2;
    default:
        return 0;
    }
}

} // namespace

bool SimEventSystem::supports(EventCapability capability) const
{
    std::lock_guard lock(m_mutex);
    // Tested ahead of the set, so switching idleTime on through `setCapability` has no effect
    // without a clock.
    if (capability == EventCapability::idleTime && m_clock == nullptr) {
        return false;
    }
    return !m_unsupported.contains(capability);
}

std::optional<Point> SimEventSystem::pointerLocation() const
{
    std::lock_guard lock(m_mutex);
    return m_pointer;
}

std::optional<EventFlags> SimEventSystem::modifierFlags() const
{
    std::lock_guard lock(m_mutex);
    // Counts the call even when the flags are absent. `currentFlags` reads the same state without
    // counting, so injecting events leaves the number alone.
    ++m_modifierFlagReads;
    return m_flags;
}

std::optional<double> SimEventSystem::secondsSinceLastEvent(InputEventType type) const
{
    // Also guarantees that `m_clock` is not null below. It takes the mutex itself, so it has to
    // run before the lock here.
    if (!supports(EventCapability::idleTime)) {
        return std::nullopt;
    }
    const double now = m_clock->uptime();
    std::lock_guard lock(m_mutex);
    // With a key-down stamped at 12.0 and an uptime of 15.5 the answer is 3.5; with no stamp it is
    // 15.5.
    const auto found = m_lastEventUptime.find(type);
    // Uptime counts from start-up, which is when "no event yet" began.
    return found == m_lastEventUptime.end() ? now : now - found->second;
}

std::optional<EventToken> SimEventSystem::addGlobalMonitor(InputEventMask mask, GlobalMonitorHandler handler)
{
    // An empty handler is turned away here because `inject` calls handlers without testing them. A
    // refusal uses up no token.
    if (m_refusesMonitors || !handler || !supports(EventCapability::globalMonitors)) {
        return std::nullopt;
    }
    // Monitors and taps draw from one rising counter, so a token never stands for both, and
    // walking either map by key gives the order of adding.
    const EventToken token = m_nextToken++;
    // Only the handler matching the scope is filled in; `inject` picks the handler by scope, so
    // the two must agree.
    m_monitors[token] = Monitor { MonitorScope::global, mask, std::move(handler), {} };
    return token;
}

std::optional<EventToken> SimEventSystem::addLocalMonitor(InputEventMask mask, LocalMonitorHandler handler)
{
    if (m_refusesMonitors || !handler || !supports(EventCapability::localMonitors)) {
        return std::nullopt;
    }
    const EventToken token = m_nextToken++;
    m_monitors[token] = Monitor { MonitorScope::local, mask, {}, std::move(handler) };
    return token;
}

void SimEventSystem::removeMonitor(EventToken token)
{
    m_monitors.erase(token);
}

std::optional<EventToken> SimEventSystem::addKeyDownTap(
    std::uint16_t keyCode, EventFlags modifiers, TapHandler handler, TapDisabledHandler disabled)
{
    if (m_refusesTaps || !handler || !supports(EventCapability::keyDownTap)) {
        return std::nullopt;
    }
    const EventToken token = m_nextToken++;
    // The modifiers are masked once here and the event's flags in `tapWants`, so the two can be
    // compared for equality. Bits outside the mask are dropped.
    m_taps[token] = Tap { InputEventType::keyDown, keyCode, modifiers & tapModifierMask, std::move(handler),
        std::move(disabled), true };
    return token;
}

std::optional<EventToken> SimEventSystem::addScrollWheelTap(TapHandler handler, TapDisabledHandler disabled)
{
    if (m_refusesTaps || !handler || !supports(EventCapability::scrollWheelTap)) {
        return std::nullopt;
    }
    const EventToken token = m_nextToken++;
    // The zero key code and modifiers are placeholders: `tapWants` compares them for key-down taps
    // only.
    m_taps[token] = Tap { InputEventType::scrollWheel, 0, 0, std::move(handler), std::move(disabled), true };
    return token;
}

void SimEventSystem::setTapEnabled(EventToken token, bool enabled)
{
    if (const auto found = m_taps.find(token); found != m_taps.end()) {
        found->second.enabled = enabled;
    }
}

void SimEventSystem::removeTap(EventToken token)
{
    m_taps.erase(token);
}

// The flags come from the caller, not from the held modifiers, and posting does not change the
// held ones.
bool SimEventSystem::postKeyEvent(std::uint16_t keyCode, KeyDirection direction, EventFlags flags,
    EventSourceState source, EventTapLocation tap)
{
    InputEvent event;
    event.type = direction == KeyDirection::down ? InputEventType::keyDown : InputEventType::keyUp;
    event.location = currentPointer();
    event.flags = flags;
    event.keyCode = keyCode;
    return record(PostedEvent { event, source, tap, ScrollUnit::pixel });
}

bool SimEventSystem::postMouseMoved(Point location, EventSourceState source, EventTapLocation tap)
{
    InputEvent event;
    event.type = InputEventType::mouseMoved;
    event.location = location;
    // Recording comes first so that a refused post leaves the pointer where it was, and because
    // `record` locks the mutex itself.
    if (!record(PostedEvent { event, source, tap, ScrollUnit::pixel })) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_pointer = location;
    return true;
}

bool SimEventSystem::postScrollWheel(ScrollUnit unit, std::int32_t vertical, std::int32_t horizontal,
    Point location, EventFlags flags, EventSourceState source, EventTapLocation tap)
{
    InputEvent event;
    event.type = InputEventType::scrollWheel;
    event.location = location;
    event.flags = flags;
    // A line amount of 3 becomes 3, 3.0 and 30, while a pixel amount of 25 becomes 0, 0 and 25.
    // Widening to 64 bits before multiplying keeps large line counts from overflowing.
    const auto axis = [unit](std::int32_t amount) {
        if (unit == ScrollUnit::line) {
            return ScrollAxis { amount, double(amount), std::int64_t { amount } * pixelsPerLine };
        }
        return ScrollAxis { 0, 0, amount };
    };
    event.scrollVertical = axis(vertical);
    event.scrollHorizontal = axis(horizontal);
    event.isContinuous = unit == ScrollUnit::pixel;
    return record(PostedEvent { event, source, tap, unit });
}

void SimEventSystem::setPointerLocation(std::optional<Point> location)
{
    std::lock_guard lock(m_mutex);
    m_pointer = location;
}

void SimEventSystem::setModifierFlags(std::optional<EventFlags> flags)
{
    std::lock_guard lock(m_mutex);
    m_flags = flags;
}

// Monitors and taps consult this only when added, so switching a capability off leaves existing
// ones working.
void SimEventSystem::setCapability(EventCapability capability, bool supported)
{
    std::lock_guard lock(m_mutex);
    if (supported) {
        m_unsupported.erase(capability);
    } else {
        m_unsupported.insert(capability);
    }
}

std::optional<InputEvent> SimEventSystem::inject(InputEvent event, Addressee to)
{
    // Runs before any handler, so even an event that is swallowed later has moved the pointer,
    // changed the flags and reset the idle time.
    noteEvent(event);

    // Snapshots of the tokens: a handler may add or remove monitors and taps as it runs, and a
    // removed one must not be called afterwards.
    std::vector<EventToken> taps;
    for (const auto& [token, tap] : m_taps) {
        taps.push_back(token);
    }
    for (const EventToken token : taps) {
        const auto found = m_taps.find(token);
        // Checked at each tap's turn, so one that an earlier handler removed or disabled is
        // skipped.
        if (found == m_taps.end() || !tapWants(found->second, event)) {
            continue;
        }
        const TapHandler handler = found->second.handler; // the tap may remove itself
        if (handler(event) == TapDisposition::swallow) {
            return std::nullopt;
        }
    }

    const MonitorScope scope = to == Addressee::otherApplication ? MonitorScope::global : MonitorScope::local;
    // Gathered after the taps have run, so a monitor added by a tap handler still gets this event,
    // while one added by a monitor handler does not.
    std::vector<EventToken> monitors;
    for (const auto& [token, monitor] : m_monitors) {
        if (monitor.scope == scope && (monitor.mask & inputEventMask(event.type)) != 0) {
            monitors.push_back(token);
        }
    }
    for (const EventToken token : monitors) {
        const auto found = m_monitors.find(token);
        if (found == m_monitors.end()) {
            continue;
        }
        if (scope == MonitorScope::global) {
            // The copy keeps the running function alive if it removes its own monitor.
            const GlobalMonitorHandler handler = found->second.global;
            handler(event);
            continue;
        }
        const LocalMonitorHandler handler = found->second.local;
        if (!handler(event)) {
            return std::nullopt;
        }
    }
    return event;
}

std::optional<InputEvent> SimEventSystem::injectKey(
    std::uint16_t keyCode, KeyDirection direction, bool isRepeat, Addressee to)
{
    InputEvent event;
    event.type = direction == KeyDirection::down ? InputEventType::keyDown : InputEventType::keyUp;
    event.location = currentPointer();
    event.flags = currentFlags();
    event.keyCode = keyCode;
    // A release is never marked as a repeat, whatever the caller passes.
    event.isRepeat = isRepeat && direction == KeyDirection::down;
    return inject(event, to);
}

std::optional<InputEvent> SimEventSystem::injectFlagsChanged(
    EventFlags flags, std::uint16_t keyCode, Addressee to)
{
    InputEvent event;
    event.type = InputEventType::flagsChanged;
    event.location = currentPointer();
    // `noteEvent` stores these flags, so a later `injectKey` carries them until they are changed
    // again.
    event.flags = flags;
    event.keyCode = keyCode;
    return inject(event, to);
}

std::optional<InputEvent> SimEventSystem::injectMouse(InputEventType type, Point location, Addressee to)
{
    InputEvent event;
    event.type = type;
    event.location = location;
    event.flags = currentFlags();
    event.buttonNumber = buttonOf(type);
    return inject(event, to);
}

std::optional<InputEvent> SimEventSystem::injectWheel(
    std::int64_t vertical, std::int64_t horizontal, Addressee to)
{
    InputEvent event;
    event.type = InputEventType::scrollWheel;
    event.location = currentPointer();
    event.flags = currentFlags();
    event.scrollVertical = ScrollAxis { vertical, double(vertical), vertical * pixelsPerLine };
    event.scrollHorizontal = ScrollAxis { horizontal, double(horizontal), horizontal * pixelsPerLine };
    return inject(event, to);
}

void SimEventSystem::injectTapDisabled(EventToken token, TapDisabledReason reason)
{
    const auto found = m_taps.find(token);
    if (found == m_taps.end()) {
        return;
    }
    // Cleared before the handler runs, so a handler that calls `setTapEnabled` to switch the tap
    // back on has the last word.
    found->second.enabled = false;
    if (const TapDisabledHandler handler = found->second.disabled) {
        handler(reason);
    }
}

std::size_t SimEventSystem::globalMonitorCount() const
{
    std::size_t count = 0;
    for (const auto& [token, monitor] : m_monitors) {
        count += monitor.scope == MonitorScope::global ? 1 : 0;
    }
    return count;
}

std::size_t SimEventSystem::localMonitorCount() const
{
    // Relies on there being just two scopes; a third would be counted as local.
    return m_monitors.size() - globalMonitorCount();
}

bool SimEventSystem::isTapEnabled(EventToken token) const
{
    const auto found = m_taps.find(token);
    return found != m_taps.end() && found->second.enabled;
}

// Only a flagsChanged event alters the held modifiers; flags carried by a key or mouse event are
// not stored.
void SimEventSystem::noteEvent(const InputEvent& event)
{
    std::lock_guard lock(m_mutex);
    if (m_clock != nullptr) {
        m_lastEventUptime[event.type] = m_clock->uptime();
    }
    if (isMouseType(event.type)) {
        m_pointer = event.location;
    }
    if (event.type == InputEventType::flagsChanged) {
        m_flags = event.flags;
    }
}

bool SimEventSystem::tapWants(const Tap& tap, const InputEvent& event) const
{
    if (!tap.enabled || tap.type != event.type) {
        return false;
    }
    if (tap.type == InputEventType::keyDown) {
        // A tap for shift accepts shift with a lock flag set, since the mask removes it, but
        // rejects shift with control.
        return tap.keyCode == event.keyCode && tap.modifiers == (event.flags & tapModifierMask);
    }
    return true;
}

EventFlags SimEventSystem::currentFlags() const
{
    std::lock_guard lock(m_mutex);
    return m_flags.value_or(0);
}

Point SimEventSystem::currentPointer() const
{
    std::lock_guard lock(m_mutex);
    return m_pointer.value_or(Point {});
}

bool SimEventSystem::record(PostedEvent posted)
{
    // Nothing is stamped or stored on failure, so a refused post does not reset the idle time.
    if (m_postingFails || !supports(EventCapability::postEvents)) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_clock != nullptr) {
            m_lastEventUptime[posted.event.type] = m_clock->uptime();
        }
    }
    m_posted.push_back(std::move(posted));
    return true;
}

} // namespace plim::sim
