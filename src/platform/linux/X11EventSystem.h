#pragma once

#include "platform/EventSystem.h"
#include "platform/linux/X11PointMapping.h"
#include "platform/linux/X11MotionNews.h"
#include "platform/linux/X11PostedKeyEchoes.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <xcb/xcb.h>

class QSocketNotifier;
struct _XDisplay;

namespace plim {

class X11EventPoster;
class X11KeyPressPlaces;
class X11LocalEventFilter;

// The input events of an X11 desktop.
//
// Global monitors read XInput2 raw events on the root window: every key, button, wheel click
// (buttons 4 to 7) and pointer motion of the master devices, whichever client they go to,
// including XTest's. Raw events carry neither the pointer position nor the modifier state, so
// the backend keeps the modifier state itself from the keys it sees go down and up, and asks for
// the pointer once per batch of events. A key going down is the exception: its place is read as
// it arrives, off the main thread (X11KeyPressPlaces), since a key acts where it was pressed and
// the main thread may get to it late; the batch's place stands in when that read missed it.
// Events that go to this program's own windows (keys while it has the focus, buttons over one of
// its windows that takes input) are left to the local monitors, which see them through a Qt event
// filter before the window does.
//
// The key-down tap is a passive grab of its key with its modifiers on the root window, in
// synchronous keyboard mode: the server holds the keyboard until the tap answers, then either
// replays the key to the focused client as if nothing had grabbed it, or drops it. Another
// client that holds the same grab makes the tap fail. A single scroll event cannot be changed on
// its way under X11, so there is no scroll-wheel tap (EventCapability::scrollWheelTap is false).
//
// While the handlers of a batch run, the main thread's questions about the pointer are answered
// with the place read for the batch, until something of ours moves the pointer.
//
// Seconds since the last event count from this backend's own sighting of the event (raw events
// include synthetic ones) and from its construction when there has been none. Mouse motion is
// only read while a monitor wants it.
//
// Synthetic events: X11EventPoster. Queries may be called from any thread; everything else,
// and every handler, runs on the main thread, from the event loop.
//
// The events and the replies to our own requests share one connection. Waiting for a reply reads
// whatever has arrived before it, events included, into the connection's queue, where the socket
// notifier no longer sees them: after every such wait a read of the queue is posted to the main
// thread. Without it a grabbed key could wait in the queue, the keyboard frozen, until the next
// event came in.
class X11EventSystem final : public QObject, public EventSystem {
    Q_OBJECT
public:
    // `displayName` empty means the DISPLAY of the environment.
    explicit X11EventSystem(
        const QByteArray& displayName = {}, X11PointMapping mapping = {}, QObject* parent = nullptr);
    ~X11EventSystem() override;
    X11EventSystem(const X11EventSystem&) = delete;
    X11EventSystem& operator=(const X11EventSystem&) = delete;

    bool isAvailable() const;

    bool supports(EventCapability capability) const override;
    std::optional<Point> pointerLocation() const override;
    std::optional<EventFlags> modifierFlags() const override;
    std::optional<double> secondsSinceLastEvent(InputEventType type) const override;
    // X11 knows wheel clicks only (buttons 4 to 7): pixel amounts are gathered into them.
    std::optional<std::int32_t> scrollWheelClickPixels() const override;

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

    // Reads what has arrived, now (the socket notifier does it by itself on the event loop).
    void drain();

private:
    struct Monitor {
        bool local = false;
        InputEventMask mask = 0;
        GlobalMonitorHandler global;
        LocalMonitorHandler localHandler;
    };
    struct KeyTap {
        std::uint16_t keyCode = 0;
        EventFlags modifiers = 0;
        std::uint8_t xKeycode = 0;
        std::uint16_t xModifiers = 0;
        TapHandler handler;
        bool enabled = true;
    };
    struct KeyInfo {
        std::uint16_t keyCode = InputEvent::unknownKeyCode;
        EventFlags modifier = 0; // with its side bit
    };

    void readKeyboard();
    void selectRawEvents();
    bool grabTap(const KeyTap& tap);
    void ungrabTap(const KeyTap& tap);
    void handle(const xcb_generic_event_t& event);
    // `time`: the X server's time of the event, in milliseconds; `sequence`: the last request of
    // ours the server had processed when it sent the event.
    void handleRaw(std::uint16_t type, std::uint32_t detail, std::uint32_t flags, std::uint32_t time,
        std::uint32_t sequence);
    // What a pointer motion is now: a move, or a drag with the buttons held.
    InputEventType motionType() const;
    void handleTapPress(const xcb_key_press_event_t& press);
    void noteEvent(InputEventType type);
    // `place`: where the event happened, when known; else the batch's place.
    void deliverGlobal(InputEvent event, std::optional<Point> place = std::nullopt);
    bool deliverLocal(const InputEvent& event);
    bool isOurs(const InputEvent& event) const;
    // Whether the server gives the keyboard focus to one of this program's windows now.
    bool serverFocusIsOurs() const;
    Point batchLocation();
    // `request`, when given, receives the number of the request that read the pointer.
    std::optional<QPointF> queryPointer(std::uint32_t* request = nullptr) const;
    EventFlags trackedFlags() const;
    void ensureLocalFilter();
    // After a wait for a reply, from any thread: drain() on the main thread, once however often
    // it is asked before it runs.
    void drainSoon() const;

    _XDisplay* m_display = nullptr;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::uint8_t m_xinputOpcode = 0;
    bool m_hasXInput = false;
    // XKB's events, when the server has the extension: their type and whether they were asked for.
    std::uint8_t m_xkbEventBase = 0;
    bool m_hasXkb = false;
    QSocketNotifier* m_notifier = nullptr;
    X11PointMapping m_mapping;
    std::unique_ptr<X11EventPoster> m_poster;
    std::unique_ptr<X11KeyPressPlaces> m_pressPlaces;
    X11LocalEventFilter* m_localFilter = nullptr;
    bool m_rawSelected = false;
    bool m_motionSelected = false;
    bool m_motionPending = false;
    mutable std::atomic<bool> m_drainPosted = false;

    mutable std::mutex m_mutex; // guards what the queries read
    std::array<KeyInfo, 256> m_keys {}; // by X keycode
    std::uint16_t m_altMask = 0;
    std::uint16_t m_superMask = 0;
    std::uint16_t m_numLockMask = 0;
    std::set<std::uint8_t> m_keysDown; // as raw events told
    bool m_capsLockOn = false;
    std::map<InputEventType, std::chrono::steady_clock::time_point> m_lastEvent;
    std::chrono::steady_clock::time_point m_start;

    X11PostedKeyEchoes m_postedEchoes; // the modifiers the wheel poster let go and pressed again
    std::set<std::uint8_t> m_buttonsDown;
    std::set<std::uint8_t> m_tapReported; // grabbed keys whose press a tap was told of since they went down
    std::optional<Point> m_batchLocation; // main thread, while a batch is handled
    std::optional<std::uint32_t> m_batchLocationRequest; // the request that read it
    X11MotionNews m_motionNews; // main thread
    EventToken m_nextToken = 1;
    std::map<EventToken, Monitor> m_monitors;
    std::map<EventToken, KeyTap> m_taps;
};

} // namespace plim
