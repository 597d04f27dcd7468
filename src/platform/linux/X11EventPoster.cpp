/*
 * Turns key, pointer and scroll posts into XTest requests on the xcb side of the given display.
 * Each post checks for the extension, queues its fake input in order, and ends in finish() or
 * finishKey(), which send the queue. Key posts come in pairs: the key-down records in m_pending
 * which modifiers it changed, and the matching key-up undoes them. A scroll does its changes and
 * their undoing within one call.
 */
#include "platform/linux/X11EventPoster.h"

#include "platform/linux/X11KeyTable.h"
#include "platform/linux/X11Keyboard.h"
#include "platform/linux/X11ModifierKeys.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace plim {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Caps lock is left out: flags outside these four are dropped, so no key is pressed for them.
constexpr EventFlags heldModifiers
    = EventFlag::shift | EventFlag::control | EventFlag::alt | EventFlag::super;

} // namespace

X11EventPoster::X11EventPoster(_XDisplay* display, X11PointMapping mapping, int pixelsPerClick)
    : m_display(display)
    , m_mapping(std::move(mapping))
    , m_gatherer(pixelsPerClick)
{
    if (m_display == nullptr) {
        return;
    }
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    // Null when the connection has failed, so a broken display counts as one without XTest.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_test_id);
    m_hasXTest = extension != nullptr && extension->present != 0;
}

// Returns false before anything is queued if the key has no X keycode on the current map. For
// example, with Alt held and control named, the key-down taps the silent key, lets Alt go, presses
// Ctrl and then the key; the key-up lets the key go, then Ctrl, and presses Alt again.
bool X11EventPoster::postKeyEvent(
    std::uint16_t keyCode, KeyDirection direction, EventFlags flags, std::optional<std::uint8_t>& masked)
{
    if (!m_hasXTest) {
        return false;
    }
    const std::optional<X11KeyTable::Key> key = X11KeyTable::forKeyCode(keyCode);
    if (!key) {
        return false;
    }
    const X11Keyboard& keyboard = this->keyboard();
    const std::optional<std::uint8_t> keycode = keyboard.keycodeFor(key->keysym, key->position);
    if (!keycode) {
        return false;
    }

    // The flags are not looked at here: what to restore comes from the key-down's record alone.
    // The key goes up first, while the modifiers it was typed with are still in place.
    if (direction == KeyDirection::up) {
        fakeKey(*keycode, false);
        if (const auto found = m_pending.find(*keycode); found != m_pending.end()) {
            for (auto it = found->second.pressed.rbegin(); it != found->second.pressed.rend(); ++it) {
                fakeKey(*it, false);
            }
            for (const std::uint8_t held : found->second.released) {
                fakeKey(held, true);
            }
            m_pending.erase(found);
        }
        return finishKey();
    }

    const EventFlags wanted = flags & heldModifiers;
    Juggle juggle;
    EventFlags kept = 0;
    for (const std::uint8_t down : keysDown()) {
        const std::optional<std::uint32_t> keysym = keyboard.unmodifiedKeysym(down);
        const EventFlags modifier = keysym ? X11ModifierKeys::modifierOf(*keysym) : 0;
        // The posted key itself is passed over, as it may be a modifier that is already down.
        if (modifier == 0 || down == *keycode) {
            continue;
        }
        if ((wanted & modifier) == 0) {
            // One tap before the first release covers the others too.
            if (juggle.released.empty()) {
                masked = maskModifierTap(keyboard);
            }
            fakeKey(down, false);
            juggle.released.push_back(down);
        } else {
            kept |= modifier;
        }
    }
    // Presses only what no held key supplies already. A modifier with no keycode on this map is
    // skipped, and the key is still posted.
    for (const std::uint32_t keysym : X11ModifierKeys::keysymsFor(wanted & ~kept)) {
        if (const std::optional<std::uint8_t> modifierKey = keyboard.keycodeFor(keysym, 0)) {
            fakeKey(*modifierKey, true);
            juggle.pressed.push_back(*modifierKey);
        }
    }
    fakeKey(*keycode, true);
    // A second key-down of the same key before its key-up keeps the first one's record: that is
    // the state to restore.
    m_pending.emplace(*keycode, std::move(juggle));
    return finishKey();
}

bool X11EventPoster::postMouseMoved(Point location)
{
    if (!m_hasXTest) {
        return false;
    }
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    const QPointF native = m_mapping.native(location);
    const auto x = std::int16_t(std::lround(native.x()));
    const auto y = std::int16_t(std::lround(native.y()));
    const xcb_window_t root = XDefaultRootWindow(m_display);
    // The detail of 0 makes the coordinates absolute. The second request lands on the target, so
    // the pointer ends there and not a pixel off.
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x + 1), y, 0);
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
    return finish();
}

bool X11EventPoster::postScrollWheel(
    ScrollUnit unit, std::int32_t vertical, std::int32_t horizontal, Point location, KeysAround& around)
{
    if (!m_hasXTest) {
        return false;
    }
    const X11ScrollGatherer::Clicks clicks = unit == ScrollUnit::pixel
        ? m_gatherer.addPixels(vertical, horizontal)
        : X11ScrollGatherer::lines(vertical, horizontal);
    // A pixel amount may be too small to make a click yet. That counts as posted, and neither the
    // pointer nor the modifiers are touched.
    if (clicks.vertical == 0 && clicks.horizontal == 0) {
        return finish();
    }

    // The pointer goes where the event belongs only when it is elsewhere, and comes back after.
    const std::optional<QPointF> home = pointer();
    const QPointF target = m_mapping.native(location);
    // Compared in whole native pixels, as the server moves the pointer. If the pointer cannot be
    // read there is no place to return to, so the clicks go where it is.
    const bool moves = home
        && (std::lround(home->x()) != std::lround(target.x())
            || std::lround(home->y()) != std::lround(target.y()));
    if (moves) {
        fakeMotion(target);
    }
    const X11Keyboard& keyboard = this->keyboard();
    for (const std::uint8_t down : keysDown()) {
        const std::optional<std::uint32_t> keysym = keyboard.unmodifiedKeysym(down);
        if (keysym && (X11ModifierKeys::modifierOf(*keysym) & heldModifiers) != 0) {
            // Empty only before the first release, so the masking tap is made once and ahead of
            // them all.
            if (around.setAside.empty()) {
                around.masked = maskModifierTap(keyboard);
            }
            fakeKey(down, false);
            around.setAside.push_back(down);
        }
    }
    const std::vector<std::uint8_t>& setAside = around.setAside;
    // The sign picks the button and the size the number of clicks: a vertical of -3 is button 5
    // three times.
    for (std::int64_t i = 0; i < std::llabs(clicks.vertical); ++i) {
        fakeButton(clicks.vertical > 0 ? 4 : 5);
    }
    for (std::int64_t i = 0; i < std::llabs(clicks.horizontal); ++i) {
        fakeButton(clicks.horizontal > 0 ? 6 : 7);
    }
    // The modifiers come back only after the last click, or the later clicks would carry them.
    for (const std::uint8_t held : setAside) {
        fakeKey(held, true);
    }
    if (moves) {
        fakeMotion(*home);
    }
    return finish();
}

// Defined here, where X11Keyboard is a complete type; the header only declares it, and the
// unique_ptr must be able to delete it.
X11EventPoster::~X11EventPoster() = default;

void X11EventPoster::forgetKeyboard()
{
    m_keyboard.reset();
}

// The reference holds until forgetKeyboard() drops the map, so it should not be kept beyond one
// post.
const X11Keyboard& X11EventPoster::keyboard()
{
    if (!m_keyboard) {
        m_keyboard = std::make_unique<X11Keyboard>(m_display);
    }
    return *m_keyboard;
}

// Asks the server, so it sees keys the user holds as well as posted ones. A failed query gives an
// empty list, and the callers then let no modifiers go.
std::vector<std::uint8_t> X11EventPoster::keysDown() const
{
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    std::unique_ptr<xcb_query_keymap_reply_t, FreeDeleter> reply(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    std::vector<std::uint8_t> down;
    if (!reply) {
        return down;
    }
    // X keycodes start at 8, and the reply has one bit for each: keycode 50 is bit 2 of byte 6.
    for (int keycode = 8; keycode < 256; ++keycode) {
        if ((reply->keys[keycode / 8] & (1 << (keycode % 8))) != 0) {
            down.push_back(std::uint8_t(keycode));
        }
    }
    return down;
}

// Without a silent key nothing is tapped, and the caller still lets the modifiers go.
std::optional<std::uint8_t> X11EventPoster::maskModifierTap(const X11Keyboard& keyboard)
{
    const std::optional<std::uint8_t> silent = keyboard.silentKeycode();
    if (silent) {
        fakeKey(*silent, true);
        fakeKey(*silent, false);
    }
    return silent;
}

// Only queues the request; the caller must end with finish() or finishKey() to send it. The same
// holds for fakeButton() and fakeMotion().
void X11EventPoster::fakeKey(std::uint8_t keycode, bool down)
{
    xcb_test_fake_input(XGetXCBConnection(m_display), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11EventPoster::fakeButton(std::uint8_t button)
{
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    xcb_test_fake_input(connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11EventPoster::fakeMotion(QPointF native)
{
    xcb_test_fake_input(XGetXCBConnection(m_display), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
        XDefaultRootWindow(m_display), std::int16_t(std::lround(native.x())),
        std::int16_t(std::lround(native.y())), 0);
}

// In native root pixels, which fakeMotion() takes back without mapping.
std::optional<QPointF> X11EventPoster::pointer() const
{
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    std::unique_ptr<xcb_query_pointer_reply_t, FreeDeleter> reply(xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, XDefaultRootWindow(m_display)), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return QPointF(reply->root_x, reply->root_y);
}

bool X11EventPoster::finishKey()
{
    // Input made with XTest waits in the server's queue until something else wakes the server
    // (a millisecond and more on a quiet virtual desktop); a key of the keyboard's would not. A
    // round trip has the server take the key before the post returns.
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    // The answer itself is not used. The server handles a connection's requests in order, so a
    // reply means the fake keys before it were handled; waiting for it also sends the queue.
    std::unique_ptr<xcb_get_input_focus_reply_t, FreeDeleter> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return reply != nullptr && xcb_connection_has_error(connection) == 0;
}

// Sends without waiting, so true means the connection still works, not that the server has acted
// on the input.
bool X11EventPoster::finish()
{
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    xcb_flush(connection);
    return xcb_connection_has_error(connection) == 0;
}

} // namespace plim
