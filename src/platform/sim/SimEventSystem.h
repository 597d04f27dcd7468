#pragma once

#include "platform/EventSystem.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace plim {
class Clock;
}

namespace plim::sim {

// The input events of the simulated desktop. Tests play the user (inject…), script what the
// desktop allows (setCapability, setRefusesMonitors, setRefusesTaps, setPostingFails) and read back
// what the program posted (postedEvents).
//
// An injected event first updates the desktop's state (pointer, modifier flags, time of the last
// event of its type), then passes the taps that want it in the order they were added (a
// swallowing tap ends its way), then reaches the global monitors (an event addressed to another
// application) or the local monitors (one addressed to this program, each of which may swallow
// it). Handlers run synchronously inside the inject call, on the test's thread, which
// plays the main thread. Posted events are recorded, move the pointer (mouse-moved) and count for
// secondsSinceLastEvent; they do not reach taps or monitors.
//
// Idle times come from the clock given at construction (without one, EventCapability::idleTime
// is not supported). Queries are thread-safe; everything else is main thread only.
class SimEventSystem final : public EventSystem {
public:
    enum class Addressee { otherApplication, thisApplication };

    struct PostedEvent {
        InputEvent event; // keyDown or keyUp, mouseMoved or scrollWheel
        EventSourceState source = EventSourceState::privateState;
        EventTapLocation tap = EventTapLocation::hid;
        ScrollUnit scrollUnit = ScrollUnit::pixel; // scroll-wheel events only

        bool operator==(const PostedEvent&) const = default;
    };

    SimEventSystem() = default;
    explicit SimEventSystem(const Clock& clock)
        : m_clock(&clock)
    {
    }
    SimEventSystem(const SimEventSystem&) = delete;
    SimEventSystem& operator=(const SimEventSystem&) = delete;

    bool supports(EventCapability capability) const override;
    std::optional<Point> pointerLocation() const override;
    std::optional<EventFlags> modifierFlags() const override;
    // How often the modifier flags were asked for: each ask is a round trip on a real display.
    int modifierFlagReads() const
    {
        std::lock_guard lock(m_mutex);
        return m_modifierFlagReads;
    }
    std::optional<double> secondsSinceLastEvent(InputEventType type) const override;
    std::optional<std::int32_t> scrollWheelClickPixels() const override { return m_clickPixels; }

    std::optional<EventToken> addGlobalMonitor(InputEventMask mask, GlobalMonitorHandler handler) override;
    std::optional<EventToken> addLocalMonitor(InputEventMask mask, LocalMonitorHandler handler) override;
    void removeMonitor(EventToken token) override;

    std::optional<EventToken> addKeyDownTap(std::uint16_t keyCode, EventFlags modifiers, TapHandler handler,
        TapDisabledHandler disabled = {}) override;
    std::optional<EventToken> addScrollWheelTap(
        TapHandler handler, TapDisabledHandler disabled = {}) override;
    void setTapEnabled(EventToken token, bool enabled) override;
    void removeTap(EventToken token) override;

    bool postKeyEvent(std::uint16_t keyCode, KeyDirection direction, EventFlags flags,
        EventSourceState source, EventTapLocation tap) override;
    bool postMouseMoved(Point location, EventSourceState source, EventTapLocation tap) override;
    bool postScrollWheel(ScrollUnit unit, std::int32_t vertical, std::int32_t horizontal, Point location,
        EventFlags flags, EventSourceState source, EventTapLocation tap) override;

    // --- Scripting the desktop.

    // Accessibility space; absent plays an event system that cannot be asked.
    void setPointerLocation(std::optional<Point> location);
    // Absent plays an event system that cannot be asked.
    void setModifierFlags(std::optional<EventFlags> flags);
    // Every capability is supported unless switched off here (idleTime needs a clock besides).
    void setCapability(EventCapability capability, bool supported);
    // The desktop refuses new monitors (no permission); existing ones go on.
    void setRefusesMonitors(bool refuses) { m_refusesMonitors = refuses; }
    // The desktop refuses new taps (no permission, or another program holds the key).
    void setRefusesTaps(bool refuses) { m_refusesTaps = refuses; }
    // The wheel scrolls in whole clicks of this many pixels; none (the default) scrolls smoothly.
    // Posted pixel amounts are recorded as given either way.
    void setScrollWheelClickPixels(std::optional<std::int32_t> pixels) { m_clickPixels = pixels; }
    // Synthetic events cannot be made: every post answers false and nothing is recorded.
    void setPostingFails(bool fails) { m_postingFails = fails; }

    // --- Playing the user. Each answers the event as the addressed application gets it, or none
    // when a tap or a local monitor swallowed it.

    std::optional<InputEvent> inject(InputEvent event, Addressee to = Addressee::otherApplication);
    // A key going down or up at the pointer with the modifier flags held now (0 when unknown).
    std::optional<InputEvent> injectKey(std::uint16_t keyCode, KeyDirection direction = KeyDirection::down,
        bool isRepeat = false, Addressee to = Addressee::otherApplication);
    // The user presses or releases a modifier key (its key code), leaving `flags` held.
    std::optional<InputEvent> injectFlagsChanged(
        EventFlags flags, std::uint16_t keyCode = 0, Addressee to = Addressee::otherApplication);
    // A mouse event of `type` at `location` with the flags held now.
    std::optional<InputEvent> injectMouse(
        InputEventType type, Point location, Addressee to = Addressee::otherApplication);
    // A notched wheel (whole lines, 10 pixels a line) at the pointer.
    std::optional<InputEvent> injectWheel(
        std::int64_t vertical, std::int64_t horizontal = 0, Addressee to = Addressee::otherApplication);
    // The desktop switches a tap off, telling it why; it stays off until enabled again.
    void injectTapDisabled(EventToken tap, TapDisabledReason reason);

    // --- Reading back.

    const std::vector<PostedEvent>& postedEvents() const { return m_posted; }
    void clearPostedEvents() { m_posted.clear(); }
    std::size_t globalMonitorCount() const;
    std::size_t localMonitorCount() const;
    std::size_t tapCount() const { return m_taps.size(); }
    bool isTapEnabled(EventToken token) const;

private:
    enum class MonitorScope { global, local };
    struct Monitor {
        MonitorScope scope = MonitorScope::global;
        InputEventMask mask = 0;
        GlobalMonitorHandler global;
        LocalMonitorHandler local;
    };
    struct Tap {
        InputEventType type = InputEventType::keyDown;
        std::uint16_t keyCode = 0;
        EventFlags modifiers = 0;
        TapHandler handler;
        TapDisabledHandler disabled;
        bool enabled = true;
    };

    void noteEvent(const InputEvent& event);
    bool tapWants(const Tap& tap, const InputEvent& event) const;
    EventFlags currentFlags() const;
    Point currentPointer() const;
    bool record(PostedEvent posted);

    const Clock* m_clock = nullptr;
    mutable std::mutex m_mutex; // guards the state the queries read
    std::optional<Point> m_pointer = Point { 0, 0 };
    std::optional<EventFlags> m_flags = EventFlags { 0 };
    mutable int m_modifierFlagReads = 0;
    std::map<InputEventType, double> m_lastEventUptime;
    std::set<EventCapability> m_unsupported;

    bool m_refusesMonitors = false;
    bool m_refusesTaps = false;
    bool m_postingFails = false;
    std::optional<std::int32_t> m_clickPixels;
    EventToken m_nextToken = 1;
    std::map<EventToken, Monitor> m_monitors;
    std::map<EventToken, Tap> m_taps;
    std::vector<PostedEvent> m_posted;
};

} // namespace plim::sim
