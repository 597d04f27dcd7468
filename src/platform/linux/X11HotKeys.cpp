#include "platform/linux/X11HotKeys.h"

#include "platform/linux/X11KeyTable.h"
#include "platform/linux/X11Keyboard.h"
#include "platform/linux/X11KeysymText.h"
#include "platform/linux/X11ModifierKeys.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace plim {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

constexpr std::uint8_t badAccess = 10; // X error code

// The lock states a grab is repeated for, so that Caps Lock and Num Lock do not matter.
std::array<std::uint16_t, 4> lockVariants(std::uint16_t numLock)
{
    return { 0, XCB_MOD_MASK_LOCK, numLock, std::uint16_t(XCB_MOD_MASK_LOCK | numLock) };
}

// The bits of an event's state that take part in a hot key: no lock bits, no buttons, no group.
std::uint16_t significantModifiers(std::uint16_t state, std::uint16_t numLock)
{
    const std::uint16_t modifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
        | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
    return state & modifiers & ~numLock;
}

// The X server counts its time in milliseconds since it started, as the input events' times do.
double serverSeconds(xcb_timestamp_t milliseconds)
{
    return double(milliseconds) / 1000;
}

} // namespace

X11HotKeys::X11HotKeys(const QByteArray& displayName, X11PointMapping mapping, QObject* parent)
    : QObject(parent)
    , m_mapping(std::move(mapping))
{
    m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (m_display == nullptr) {
        return;
    }
    XSetEventQueueOwner(m_display, XCBOwnsEventQueue);
    m_connection = XGetXCBConnection(m_display);
    m_root = XDefaultRootWindow(m_display);
    // Held keys repeat as presses alone, without the release that would otherwise come between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);
    // The news that the keys type other characters: a new keyboard or map, or another group (the
    // layout switched between those configured).
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(m_display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        const unsigned int changes = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        m_hasXkb = XkbSelectEvents(m_display, XkbUseCoreKbd, changes, changes)
            && XkbSelectEventDetails(
                m_display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        m_xkbEventBase = std::uint8_t(eventBase);
        XFlush(m_display);
    }
    m_numLock = keyboard().masks().numLock;

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11HotKeys::drain);
}

X11HotKeys::~X11HotKeys()
{
    if (m_display == nullptr) {
        return;
    }
    // Closing the connection gives every grab back.
    delete m_notifier;
    XCloseDisplay(m_display);
}

bool X11HotKeys::isAvailable() const
{
    return m_connection != nullptr && xcb_connection_has_error(m_connection) == 0;
}

HotKeyRegistration X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id)
{
    if (!isAvailable()) {
        return { HotKeyStatus::unavailable, 0 };
    }
    const std::optional<X11KeyTable::Key> key = X11KeyTable::forKeyCode(keyCode);
    if (!key) {
        return { HotKeyStatus::unknownKey, 0 };
    }
    takeKeyboardNews();
    const std::optional<std::uint8_t> keycode = keyboard().keycodeFor(key->keysym, key->position);
    if (!keycode) {
        return { HotKeyStatus::unknownKey, 0 };
    }
    const std::vector<std::uint16_t> sets = keyboard().xModifierSets(modifiers);
    for (const auto& [ref, held] : m_grabs) {
        // The server would let this client grab the same key again silently; ours is a conflict
        // like anyone else's.
        if (held.xKeycode == *keycode && !held.xModifiers.empty()
            && held.xModifiers.front() == sets.front()) {
            return { HotKeyStatus::conflict, 0 };
        }
    }
    std::vector<std::uint16_t> granted;
    const HotKeyStatus status = grabSets(*keycode, sets, granted);
    scheduleDrain();
    if (status != HotKeyStatus::ok) {
        return { status, 0 };
    }
    const HotKeyRef ref = m_nextRef++;
    m_grabs.emplace(ref, Grab { keyCode, modifiers, id, *keycode, granted });
    m_down.erase(*keycode);
    return { HotKeyStatus::ok, ref };
}

void X11HotKeys::unregisterHotKey(HotKeyRef ref)
{
    const auto found = m_grabs.find(ref);
    if (found == m_grabs.end()) {
        return;
    }
    if (found->second.xKeycode != 0 && isAvailable()) {
        for (const std::uint16_t set : found->second.xModifiers) {
            ungrab(found->second.xKeycode, set, m_numLock);
        }
        xcb_flush(m_connection);
    }
    // The release of a key let go while grabbed may go to another client: start afresh.
    m_down.erase(found->second.xKeycode);
    m_grabs.erase(found);
}

void X11HotKeys::setPressHandler(PressHandler handler)
{
    m_handler = std::move(handler);
}

std::optional<double> X11HotKeys::registrationsHeldSince()
{
    if (!isAvailable()) {
        return std::nullopt;
    }
    if (m_clockWindow == 0) {
        m_clockWindow = xcb_generate_id(m_connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_clockWindow, m_root, -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }
    // Appending nothing changes nothing but still tells the time of the change.
    xcb_change_property(
        m_connection, XCB_PROP_MODE_APPEND, m_clockWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    std::optional<double> time;
    // Whatever comes before the answer is kept for drain(), in order.
    while (xcb_generic_event_t* raw = xcb_wait_for_event(m_connection)) {
        if ((raw->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(raw)->window == m_clockWindow) {
            time = serverSeconds(reinterpret_cast<const xcb_property_notify_event_t*>(raw)->time);
            std::free(raw);
            break;
        }
        if (changesKeyboard(*raw)) {
            m_keyboard.reset();
            m_characters.clear();
        }
        m_pending.emplace_back(raw, &std::free);
    }
    scheduleDrain();
    return time;
}

std::optional<EventFlags> X11HotKeys::modifierKeys() const
{
    if (!isAvailable()) {
        return std::nullopt;
    }
    takeKeyboardNews();
    // The evdev keymaps put AltGr's shift on a key no keyboard has (<LVL3>, 92) whatever the
    // right Alt key does: it is no key the user can hold.
    constexpr int noKeysLevel3 = 92;
    EventFlags keys = 0;
    for (int keycode = 8; keycode < 256; ++keycode) {
        if (keycode == noKeysLevel3) {
            continue;
        }
        if (const std::optional<std::uint32_t> keysym = keyboard().unmodifiedKeysym(std::uint8_t(keycode))) {
            keys |= X11ModifierKeys::flagsForKeysym(*keysym) & EventFlag::deviceDependentMask;
        }
    }
    return keys;
}

std::optional<QString> X11HotKeys::layoutCharacter(std::uint32_t keyCode) const
{
    if (!isAvailable()) {
        return std::nullopt;
    }
    takeKeyboardNews();
    if (const auto known = m_characters.find(keyCode); known != m_characters.end()) {
        return known->second;
    }
    std::optional<QString> character;
    if (const std::optional<X11KeyTable::Key> key = X11KeyTable::forKeyCode(keyCode)) {
        if (const std::optional<std::uint8_t> keycode = keyboard().keycodeFor(key->keysym, key->position)) {
            if (const std::optional<std::uint32_t> keysym = keyboard().unmodifiedKeysym(*keycode)) {
                character = keysymText(*keysym);
            }
        }
    }
    m_characters.emplace(keyCode, character);
    return character;
}

const X11Keyboard& X11HotKeys::keyboard() const
{
    if (!m_keyboard) {
        m_keyboard = std::make_unique<X11Keyboard>(m_display);
        m_characters.clear();
    }
    return *m_keyboard;
}

bool X11HotKeys::changesKeyboard(const xcb_generic_event_t& event) const
{
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        return mapping.request == XCB_MAPPING_KEYBOARD || mapping.request == XCB_MAPPING_MODIFIER;
    }
    // Every XKB event shares one type and tells its kind in the byte after it; only those asked
    // for arrive: a new keyboard, a map change, a group change.
    return m_hasXkb && type == m_xkbEventBase;
}

void X11HotKeys::takeKeyboardNews() const
{
    bool arrived = false;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
        if (changesKeyboard(*raw)) {
            m_keyboard.reset();
            m_characters.clear();
        }
        m_pending.emplace_back(raw, &std::free);
        arrived = true;
    }
    if (arrived) {
        const_cast<X11HotKeys*>(this)->scheduleDrain();
    }
}

HotKeyStatus X11HotKeys::grabSets(
    std::uint8_t keycode, const std::vector<std::uint16_t>& sets, std::vector<std::uint16_t>& granted)
{
    // The first set is the key's own and decides; the others (AltGr's) are taken where free.
    const HotKeyStatus status = grab(keycode, sets.front(), m_numLock);
    if (status != HotKeyStatus::ok) {
        return status;
    }
    granted = { sets.front() };
    for (std::size_t index = 1; index < sets.size(); ++index) {
        if (grab(keycode, sets[index], m_numLock) == HotKeyStatus::ok) {
            granted.push_back(sets[index]);
        }
    }
    return status;
}

HotKeyStatus X11HotKeys::grab(std::uint8_t keycode, std::uint16_t modifiers, std::uint16_t numLock)
{
    const auto variants = lockVariants(numLock);
    std::array<xcb_void_cookie_t, 4> cookies {};
    std::array<bool, 4> made {};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // Without a Num Lock bit two variants are the same grab; make it once.
        if (numLock == 0 && i >= 2) {
            continue;
        }
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_root, modifiers | variants[i], keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        made[i] = true;
    }
    HotKeyStatus status = HotKeyStatus::ok;
    std::array<bool, 4> held {};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (!made[i]) {
            continue;
        }
        XcbPointer<xcb_generic_error_t> error(xcb_request_check(m_connection, cookies[i]));
        if (!error) {
            held[i] = true;
        } else if (error->error_code == badAccess) {
            status = HotKeyStatus::conflict;
        } else if (status == HotKeyStatus::ok) {
            status = HotKeyStatus::unknownKey;
        }
    }
    if (status != HotKeyStatus::ok) {
        // Give back the variants that were granted: the key is someone else's.
        for (std::size_t i = 0; i < variants.size(); ++i) {
            if (held[i]) {
                xcb_ungrab_key(m_connection, keycode, m_root, modifiers | variants[i]);
            }
        }
        xcb_flush(m_connection);
    }
    return status;
}

void X11HotKeys::ungrab(std::uint8_t keycode, std::uint16_t modifiers, std::uint16_t numLock)
{
    const auto variants = lockVariants(numLock);
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (numLock == 0 && i >= 2) {
            continue;
        }
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers | variants[i]);
    }
}

void X11HotKeys::regrabAll()
{
    for (auto& [ref, held] : m_grabs) {
        if (held.xKeycode != 0) {
            for (const std::uint16_t set : held.xModifiers) {
                ungrab(held.xKeycode, set, m_numLock);
            }
        }
    }
    m_keyboard.reset();
    const X11Keyboard& keyboard = this->keyboard();
    m_numLock = keyboard.masks().numLock;
    m_down.clear();
    for (auto& [ref, held] : m_grabs) {
        held.xKeycode = 0;
        const std::optional<X11KeyTable::Key> key = X11KeyTable::forKeyCode(held.keyCode);
        const std::optional<std::uint8_t> keycode
            = key ? keyboard.keycodeFor(key->keysym, key->position) : std::nullopt;
        if (!keycode) {
            continue;
        }
        // A key that someone else took meanwhile stays without a grab until it is registered
        // again: the registration was answered long ago.
        std::vector<std::uint16_t> granted;
        if (grabSets(*keycode, keyboard.xModifierSets(held.modifiers), granted) == HotKeyStatus::ok) {
            held.xKeycode = *keycode;
            held.xModifiers = std::move(granted);
        }
    }
    xcb_flush(m_connection);
}

bool X11HotKeys::handlePendingPresses()
{
    if (!isAvailable()) {
        return false;
    }
    takeKeyboardNews();
    if (m_pending.empty()) {
        return false;
    }
    drain();
    return true;
}

// Replies waited for inside a call may have read events into the connection's queue, where the
// socket notifier cannot see them; a drain on the next turn picks them up.
void X11HotKeys::scheduleDrain()
{
    if (m_drainScheduled) {
        return;
    }
    m_drainScheduled = true;
    QMetaObject::invokeMethod(this, &X11HotKeys::drain, Qt::QueuedConnection);
}

void X11HotKeys::drain()
{
    m_drainScheduled = false;
    if (!isAvailable()) {
        if (m_notifier != nullptr) {
            m_notifier->setEnabled(false);
        }
        return;
    }
    // What takeKeyboardNews() read first, in the order it came.
    while (!m_pending.empty()) {
        const Event event = std::move(m_pending.front());
        m_pending.pop_front();
        handle(*event);
    }
    while (XcbPointer<xcb_generic_event_t> event { xcb_poll_for_event(m_connection) }) {
        handle(*event);
    }
}

void X11HotKeys::handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7f) {
    case XCB_KEY_PRESS: {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
        const std::uint16_t modifiers = significantModifiers(press.state, m_numLock);
        for (const auto& [ref, held] : m_grabs) {
            if (held.xKeycode != press.detail
                || std::find(held.xModifiers.begin(), held.xModifiers.end(), modifiers)
                    == held.xModifiers.end()) {
                continue;
            }
            if (!m_down.insert(press.detail).second) {
                return; // a held key repeating
            }
            // The press's own root position: the pointer may have moved on since, while the
            // program was busy.
            const HotKeyPress reported { held.id,
                m_mapping.accessibility(QPointF(press.root_x, press.root_y)), serverSeconds(press.time) };
            if (m_handler) {
                m_handler(reported);
            }
            return;
        }
        return;
    }
    case XCB_KEY_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(event);
        m_down.erase(release.detail);
        return;
    }
    case XCB_MAPPING_NOTIFY: {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request == XCB_MAPPING_KEYBOARD || mapping.request == XCB_MAPPING_MODIFIER) {
            regrabAll();
        }
        return;
    }
    default:
        if (changesKeyboard(event)) {
            // The layout switched: the map goes, the grabs stay on their keys until the mapping
            // itself changes.
            m_keyboard.reset();
            m_characters.clear();
        }
        return; // errors of requests nobody waits for (an ungrab of a key already gone), others
    }
}

} // namespace plim
