#include "platform/linux/X11EventSystem.h"

#include "platform/linux/X11EventPoster.h"
#include "platform/linux/X11KeyPressPlaces.h"
#include "platform/linux/X11KeyTable.h"
#include "platform/linux/X11Keyboard.h"
#include "platform/linux/X11LocalEventFilter.h"
#include "platform/linux/X11ModifierKeys.h"
#include "platform/linux/XInputRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <vector>

namespace plim {

namespace {

using xinput::XcbPointer;

// The X server counts its time in milliseconds since it started (wrapping after 49 days).
double serverSeconds(std::uint32_t milliseconds)
{
    return double(milliseconds) / 1000;
}

constexpr InputEventMask motionTypes = inputEventMask(InputEventType::mouseMoved,
    InputEventType::leftMouseDragged, InputEventType::rightMouseDragged, InputEventType::otherMouseDragged);

constexpr InputEventMask keyboardTypes
    = inputEventMask(InputEventType::keyDown, InputEventType::keyUp, InputEventType::flagsChanged);

int buttonNumber(std::uint32_t button)
{
    switch (button) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return button >= 8 ? int(button) - 5 : int(button);
    }
}

bool isWheelButton(std::uint32_t button)
{
    return button >= 4 && button <= 7;
}

// A point of the root window in Qt's logical coordinates: each screen keeps its native corner
// and divides the distance from it by its own pixel ratio.
QPoint logicalGlobal(QPointF native)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRectF nativeArea(QPointF(logical.topLeft()), QSizeF(logical.size()) * ratio);
        if (nativeArea.contains(native)) {
            return (QPointF(logical.topLeft()) + (native - QPointF(logical.topLeft())) / ratio).toPoint();
        }
    }
    return native.toPoint();
}

} // namespace

X11EventSystem::X11EventSystem(const QByteArray& displayName, X11PointMapping mapping, QObject* parent)
    : QObject(parent)
    , m_mapping(std::move(mapping))
    , m_start(std::chrono::steady_clock::now())
{
    m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (m_display == nullptr) {
        return;
    }
    XSetEventQueueOwner(m_display, XCBOwnsEventQueue);
    m_connection = XGetXCBConnection(m_display);
    m_root = XDefaultRootWindow(m_display);

    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (xinput != nullptr && xinput->present != 0) {
        m_hasXInput = xinput::hasRawEvents(m_connection);
        m_xinputOpcode = xinput->major_opcode;
    }
    readKeyboard();
    // The news that the keys type other characters, for the poster's kept map: a new keyboard
    // or map, or another group in use (the layout switched between those configured).
    int xkbOpcode = 0;
    int xkbEventBase = 0;
    int xkbErrorBase = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(m_display, &xkbOpcode, &xkbEventBase, &xkbErrorBase, &xkbMajor, &xkbMinor)) {
        const unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        m_hasXkb = XkbSelectEvents(m_display, XkbUseCoreKbd, changes, changes)
            && XkbSelectEventDetails(
                m_display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        m_xkbEventBase = std::uint8_t(xkbEventBase);
        XFlush(m_display);
    }
    {
        // Keys already held when we start: their release is then no surprise.
        XcbPointer<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
        for (int keycode = 8; keymap && keycode < 256; ++keycode) {
            if ((keymap->keys[keycode / 8] & (1 << (keycode % 8))) != 0) {
                m_keysDown.insert(std::uint8_t(keycode));
            }
        }
    }
    if (m_hasXInput) {
        m_pressPlaces = std::make_unique<X11KeyPressPlaces>(displayName);
    }
    selectRawEvents();
    m_poster = std::make_unique<X11EventPoster>(m_display, m_mapping);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11EventSystem::drain);
}

X11EventSystem::~X11EventSystem()
{
    delete m_localFilter;
    if (m_display == nullptr) {
        return;
    }
    m_poster.reset();
    delete m_notifier;
    // Closing the connection gives every grab back.
    XCloseDisplay(m_display);
}

bool X11EventSystem::isAvailable() const
{
    return m_connection != nullptr && xcb_connection_has_error(m_connection) == 0;
}

bool X11EventSystem::supports(EventCapability capability) const
{
    switch (capability) {
    case EventCapability::globalMonitors:
    case EventCapability::idleTime:
        return isAvailable() && m_hasXInput;
    case EventCapability::localMonitors:
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    case EventCapability::keyDownTap:
        return isAvailable();
    case EventCapability::scrollWheelTap:
        return false;
    case EventCapability::postEvents:
        return isAvailable() && m_poster && m_poster->isAvailable();
    }
    return false;
}

std::optional<std::int32_t> X11EventSystem::scrollWheelClickPixels() const
{
    if (!m_poster) {
        return std::nullopt;
    }
    return m_poster->pixelsPerClick();
}

std::optional<Point> X11EventSystem::pointerLocation() const
{
    // The handlers of a batch of events ask where the pointer is as they handle it: the place read
    // for the batch a moment ago, while nothing of ours has moved the pointer since.
    if (QThread::currentThread() == thread() && m_batchLocation) {
        return m_batchLocation;
    }
    const std::optional<QPointF> native = queryPointer();
    if (!native) {
        return std::nullopt;
    }
    return m_mapping.accessibility(*native);
}

std::optional<EventFlags> X11EventSystem::modifierFlags() const
{
    if (!isAvailable()) {
        return std::nullopt;
    }
    // Asked afresh rather than from the keys seen so far: the answer must hold even while the
    // main thread has not read the latest events yet.
    const auto keymapCookie = xcb_query_keymap(m_connection);
    const auto pointerCookie = xcb_query_pointer(m_connection, m_root);
    XcbPointer<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(m_connection, keymapCookie, nullptr));
    XcbPointer<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_connection, pointerCookie, nullptr));
    drainSoon();
    if (!keymap || !pointer) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    EventFlags flags = (pointer->mask & XCB_MOD_MASK_LOCK) != 0 ? EventFlag::capsLock : 0;
    for (int keycode = 8; keycode < 256; ++keycode) {
        if ((keymap->keys[keycode / 8] & (1 << (keycode % 8))) != 0) {
            flags |= m_keys[std::size_t(keycode)].modifier & ~EventFlag::capsLock;
        }
    }
    return flags;
}

std::optional<double> X11EventSystem::secondsSinceLastEvent(InputEventType type) const
{
    if (!supports(EventCapability::idleTime)) {
        return std::nullopt;
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    const auto found = m_lastEvent.find(type);
    const auto since = found == m_lastEvent.end() ? m_start : found->second;
    return std::chrono::duration<double>(now - since).count();
}

std::optional<EventToken> X11EventSystem::addGlobalMonitor(InputEventMask mask, GlobalMonitorHandler handler)
{
    if (!handler || !supports(EventCapability::globalMonitors)) {
        return std::nullopt;
    }
    const EventToken token = m_nextToken++;
    m_monitors[token] = Monitor { false, mask, std::move(handler), {} };
    selectRawEvents();
    return token;
}

std::optional<EventToken> X11EventSystem::addLocalMonitor(InputEventMask mask, LocalMonitorHandler handler)
{
    if (!handler || !supports(EventCapability::localMonitors)) {
        return std::nullopt;
    }
    ensureLocalFilter();
    const EventToken token = m_nextToken++;
    m_monitors[token] = Monitor { true, mask, {}, std::move(handler) };
    return token;
}

void X11EventSystem::removeMonitor(EventToken token)
{
    if (m_monitors.erase(token) != 0) {
        selectRawEvents();
    }
}

bool X11EventSystem::postKeyEvent(
    std::uint16_t keyCode, KeyDirection direction, EventFlags flags, EventSourceState, EventTapLocation)
{
    // The poster asks which keys are down on our connection.
    std::optional<std::uint8_t> masked;
    const bool posted
        = supports(EventCapability::postEvents) && m_poster->postKeyEvent(keyCode, direction, flags, masked);
    drainSoon();
    // The key that masks letting go of the user's modifiers is not the user's either.
    if (masked) {
        const auto now = X11PostedKeyEchoes::Clock::now();
        m_postedEchoes.expect(*masked, true, now);
        m_postedEchoes.expect(*masked, false, now);
    }
    return posted;
}

bool X11EventSystem::postMouseMoved(Point location, EventSourceState, EventTapLocation)
{
    m_batchLocation.reset();
    const bool posted = supports(EventCapability::postEvents) && m_poster->postMouseMoved(location);
    drainSoon();
    return posted;
}

bool X11EventSystem::postScrollWheel(ScrollUnit unit, std::int32_t vertical, std::int32_t horizontal,
    Point location, EventFlags, EventSourceState, EventTapLocation)
{
    if (!supports(EventCapability::postEvents)) {
        return false;
    }
    m_batchLocation.reset();
    X11EventPoster::KeysAround around;
    const bool posted = m_poster->postScrollWheel(unit, vertical, horizontal, location, around);
    drainSoon();
    // The modifiers let go for the click come back at once: to the monitors and the tracked
    // flags the user never let go. Nor did the user press the key that masks their letting go.
    const auto now = X11PostedKeyEchoes::Clock::now();
    if (around.masked) {
        m_postedEchoes.expect(*around.masked, true, now);
        m_postedEchoes.expect(*around.masked, false, now);
    }
    const std::vector<std::uint8_t>& setAside = around.setAside;
    for (const std::uint8_t keycode : setAside) {
        m_postedEchoes.expect(keycode, false, now);
    }
    for (const std::uint8_t keycode : setAside) {
        m_postedEchoes.expect(keycode, true, now);
    }
    return posted;
}

void X11EventSystem::drain()
{
    if (!isAvailable()) {
        if (m_notifier != nullptr) {
            m_notifier->setEnabled(false);
        }
        return;
    }
    m_drainPosted = false;
    m_batchLocation.reset();
    m_batchLocationRequest.reset();
    m_motionPending = false;
    while (XcbPointer<xcb_generic_event_t> event { xcb_poll_for_event(m_connection) }) {
        handle(*event);
    }
    if (m_motionPending) {
        // Motion comes in bursts: one event for the batch, at where the pointer is now.
        const InputEventType type = motionType();
        noteEvent(type);
        InputEvent event;
        event.type = type;
        deliverGlobal(event);
        if (m_batchLocationRequest) {
            m_motionNews.placeHandedOver(*m_batchLocationRequest);
        }
    }
    m_batchLocation.reset();
    m_batchLocationRequest.reset();
}

InputEventType X11EventSystem::motionType() const
{
    if (m_buttonsDown.contains(1)) {
        return InputEventType::leftMouseDragged;
    }
    if (m_buttonsDown.contains(3)) {
        return InputEventType::rightMouseDragged;
    }
    return m_buttonsDown.empty() ? InputEventType::mouseMoved : InputEventType::otherMouseDragged;
}

void X11EventSystem::readKeyboard()
{
    const X11Keyboard keyboard(m_display);
    std::array<KeyInfo, 256> keys {};
    for (int keycode = 8; keycode < 256; ++keycode) {
        const std::optional<std::uint32_t> keysym = keyboard.unmodifiedKeysym(std::uint8_t(keycode));
        if (!keysym) {
            continue;
        }
        KeyInfo& info = keys[std::size_t(keycode)];
        // A layout in another script (Cyrillic, Greek) has no Latin keysym on the letter keys:
        // such a key is still the key at its place, as the hot keys take it.
        std::optional<std::uint32_t> keyCode = X11KeyTable::keyCodeForKeysym(*keysym);
        if (!keyCode) {
            keyCode = X11KeyTable::keyCodeForPosition(std::uint8_t(keycode));
        }
        info.keyCode = std::uint16_t(keyCode.value_or(InputEvent::unknownKeyCode));
        info.modifier = X11ModifierKeys::flagsForKeysym(*keysym);
    }
    XcbPointer<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    drainSoon();
    std::lock_guard lock(m_mutex);
    m_keys = keys;
    m_altMask = keyboard.masks().alt;
    m_superMask = keyboard.masks().super;
    m_numLockMask = keyboard.masks().numLock;
    if (pointer) {
        m_capsLockOn = (pointer->mask & XCB_MOD_MASK_LOCK) != 0;
    }
}

void X11EventSystem::selectRawEvents()
{
    if (!isAvailable() || !m_hasXInput) {
        return;
    }
    bool wantsMotion = false;
    for (const auto& [token, monitor] : m_monitors) {
        wantsMotion = wantsMotion || (!monitor.local && (monitor.mask & motionTypes) != 0);
    }
    if (m_rawSelected && wantsMotion == m_motionSelected) {
        return;
    }
    m_rawSelected = true;
    m_motionSelected = wantsMotion;
    const xcb_void_cookie_t selected = xinput::selectEvents(m_connection, m_root, XCB_INPUT_DEVICE_ALL_MASTER,
        XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
            | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE
            | (wantsMotion ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION : 0));
    xcb_discard_reply(m_connection, selected.sequence);
    xcb_flush(m_connection);
}

void X11EventSystem::handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case XCB_GE_GENERIC: {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (generic.extension != m_xinputOpcode) {
            return;
        }
        // The raw key and button events share one layout.
        const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
        handleRaw(generic.event_type, raw.detail, raw.flags, raw.time, generic.full_sequence);
        return;
    }
    case XCB_KEY_PRESS:
        handleTapPress(reinterpret_cast<const xcb_key_press_event_t&>(event));
        return;
    case XCB_MAPPING_NOTIFY: {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request != XCB_MAPPING_KEYBOARD && mapping.request != XCB_MAPPING_MODIFIER) {
            return;
        }
        readKeyboard();
        m_poster->forgetKeyboard();
        for (auto& [token, tap] : m_taps) {
            if (tap.enabled) {
                ungrabTap(tap);
                tap.enabled = grabTap(tap);
            }
        }
        return;
    }
    default:
        // Every XKB event shares one type; only those asked for arrive.
        if (m_hasXkb && (event.response_type & 0x7f) == m_xkbEventBase) {
            m_poster->forgetKeyboard();
        }
        return; // the release of a swallowed key, errors of requests nobody waits for
    }
}

void X11EventSystem::handleRaw(
    std::uint16_t type, std::uint32_t detail, std::uint32_t flags, std::uint32_t time, std::uint32_t sequence)
{
    InputEvent event;
    std::optional<Point> place;
    switch (type) {
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const bool down = type == XCB_INPUT_RAW_KEY_PRESS;
        const auto keycode = std::uint8_t(detail);
        if (m_postedEchoes.consume(keycode, down, X11PostedKeyEchoes::Clock::now())) {
            return;
        }
        KeyInfo info;
        bool wasDown = false;
        {
            std::lock_guard lock(m_mutex);
            info = m_keys[keycode];
            wasDown = m_keysDown.contains(keycode);
            if (down) {
                m_keysDown.insert(keycode);
                if (!wasDown && info.modifier == EventFlag::capsLock) {
                    m_capsLockOn = !m_capsLockOn;
                }
            } else {
                m_keysDown.erase(keycode);
            }
        }
        if (!down || !wasDown) {
            m_tapReported.erase(keycode);
        }
        event.keyCode = info.keyCode;
        if (info.modifier != 0) {
            if (down == wasDown) {
                return; // a held modifier repeating, or let go twice, changes nothing
            }
            event.type = InputEventType::flagsChanged;
        } else {
            event.type = down ? InputEventType::keyDown : InputEventType::keyUp;
            event.isRepeat = down && (wasDown || (flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0);
            if (down && m_pressPlaces) {
                if (const std::optional<QPointF> at = m_pressPlaces->take(keycode, time)) {
                    place = m_mapping.accessibility(*at);
                }
            }
        }
        event.flags = trackedFlags();
        event.timestamp = serverSeconds(time);
        break;
    }
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const bool down = type == XCB_INPUT_RAW_BUTTON_PRESS;
        if (isWheelButton(detail)) {
            if (!down) {
                return;
            }
            event.type = InputEventType::scrollWheel;
            const std::int64_t sign = (detail == 4 || detail == 6) ? 1 : -1;
            ScrollAxis& axis = detail <= 5 ? event.scrollVertical : event.scrollHorizontal;
            axis = ScrollAxis { sign, double(sign), 0 };
        } else {
            const auto button = std::uint8_t(detail);
            if (down) {
                m_buttonsDown.insert(button);
            } else {
                m_buttonsDown.erase(button);
            }
            event.buttonNumber = buttonNumber(detail);
            switch (detail) {
            case 1:
                event.type = down ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
                break;
            case 3:
                event.type = down ? InputEventType::rightMouseDown : InputEventType::rightMouseUp;
                break;
            default:
                event.type = down ? InputEventType::otherMouseDown : InputEventType::otherMouseUp;
                break;
            }
        }
        event.flags = trackedFlags();
        break;
    }
    case XCB_INPUT_RAW_MOTION:
        // Motion the server sent before it answered the last batch's read of the pointer is in
        // the place that batch handed over: alone, it makes no batch of its own.
        if (m_motionNews.isNews(sequence)) {
            m_motionPending = true;
        } else {
            noteEvent(motionType());
        }
        return;
    default:
        return;
    }
    noteEvent(event.type);
    deliverGlobal(event, place);
}

void X11EventSystem::noteEvent(InputEventType type)
{
    std::lock_guard lock(m_mutex);
    m_lastEvent[type] = std::chrono::steady_clock::now();
}

void X11EventSystem::deliverGlobal(InputEvent event, std::optional<Point> place)
{
    event.location = place ? *place : batchLocation();
    if (isOurs(event)) {
        return; // the local monitors see it through the window
    }
    std::vector<EventToken> tokens;
    for (const auto& [token, monitor] : m_monitors) {
        if (!monitor.local && (monitor.mask & inputEventMask(event.type)) != 0) {
            tokens.push_back(token);
        }
    }
    for (const EventToken token : tokens) {
        const auto found = m_monitors.find(token);
        if (found == m_monitors.end()) {
            continue; // removed by an earlier handler
        }
        const GlobalMonitorHandler handler = found->second.global;
        handler(event);
    }
}

bool X11EventSystem::deliverLocal(const InputEvent& event)
{
    std::vector<EventToken> tokens;
    for (const auto& [token, monitor] : m_monitors) {
        if (monitor.local && (monitor.mask & inputEventMask(event.type)) != 0) {
            tokens.push_back(token);
        }
    }
    for (const EventToken token : tokens) {
        const auto found = m_monitors.find(token);
        if (found == m_monitors.end()) {
            continue;
        }
        const LocalMonitorHandler handler = found->second.localHandler;
        if (!handler(event)) {
            return true;
        }
    }
    return false;
}

bool X11EventSystem::isOurs(const InputEvent& event) const
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    if ((inputEventMask(event.type) & keyboardTypes) != 0) {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus == nullptr) {
            return false;
        }
        // Qt keeps its focus window for a while after another program took the focus, in case one
        // of its own windows takes it next; the keys meanwhile go to that program, and only the
        // server can tell. A pop-up's keys come to it by its grab, wherever the focus is.
        return focus->type() == Qt::Popup || serverFocusIsOurs();
    }
    // The event's own location, not the pointer's now: asking the server where the pointer is
    // would cost a round trip for every pointer event.
    const QPoint at = logicalGlobal(m_mapping.native(event.location));
    // Which window is there only the server knows (Qt asks it down the window tree, a round trip
    // a level), and it needs asking only where a window of ours that takes the pointer could be.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    if (std::none_of(windows.cbegin(), windows.cend(), [&at](const QWindow* window) {
            return window->isVisible() && !window->flags().testFlag(Qt::WindowTransparentForInput)
                && window->frameGeometry().contains(at);
        })) {
        return false;
    }
    QWindow* window = QGuiApplication::topLevelAt(at);
    return window != nullptr && window->isVisible()
        && !window->flags().testFlag(Qt::WindowTransparentForInput);
}

bool X11EventSystem::serverFocusIsOurs() const
{
    if (!isAvailable()) {
        return false;
    }
    XcbPointer<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    drainSoon();
    if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
        return false;
    }
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [&](const QWindow* window) {
        // A window without a native one yet cannot hold the focus; winId() would make one.
        return window->handle() != nullptr && xcb_window_t(window->winId()) == reply->focus;
    });
}

Point X11EventSystem::batchLocation()
{
    if (!m_batchLocation) {
        std::uint32_t request = 0;
        const std::optional<QPointF> native = queryPointer(&request);
        m_batchLocation = native ? m_mapping.accessibility(*native) : Point {};
        if (native) {
            m_batchLocationRequest = request;
        }
    }
    return *m_batchLocation;
}

std::optional<QPointF> X11EventSystem::queryPointer(std::uint32_t* request) const
{
    if (!isAvailable()) {
        return std::nullopt;
    }
    const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(m_connection, m_root);
    if (request != nullptr) {
        *request = cookie.sequence;
    }
    XcbPointer<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(m_connection, cookie, nullptr));
    drainSoon();
    if (!reply) {
        return std::nullopt;
    }
    return QPointF(reply->root_x, reply->root_y);
}

void X11EventSystem::drainSoon() const
{
    if (!m_drainPosted.exchange(true)) {
        QMetaObject::invokeMethod(const_cast<X11EventSystem*>(this), &X11EventSystem::drain, Qt::QueuedConnection);
    }
}

EventFlags X11EventSystem::trackedFlags() const
{
    std::lock_guard lock(m_mutex);
    EventFlags flags = m_capsLockOn ? EventFlag::capsLock : 0;
    for (const std::uint8_t keycode : m_keysDown) {
        flags |= m_keys[keycode].modifier & ~EventFlag::capsLock;
    }
    return flags;
}

void X11EventSystem::ensureLocalFilter()
{
    if (m_localFilter != nullptr) {
        return;
    }
    auto keys = [this](std::uint32_t nativeKeycode) {
        std::lock_guard lock(m_mutex);
        const KeyInfo& info = m_keys[nativeKeycode & 0xff];
        return X11LocalEventFilter::KeyInfo { info.keyCode, info.modifier };
    };
    auto sides = [this] { return trackedFlags() & EventFlag::deviceDependentMask; };
    auto deliver = [this](const InputEvent& event) { return deliverLocal(event); };
    m_localFilter = new X11LocalEventFilter(m_mapping, std::move(keys), std::move(sides), std::move(deliver));
    QCoreApplication::instance()->installEventFilter(m_localFilter);
}

} // namespace plim
