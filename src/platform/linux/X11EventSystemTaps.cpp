/*
 * Registers single keys with the X server as passive grabs on the root window and decides, press
 * by press, whether the focused client still gets the key. A tap enters m_taps only after its
 * grabs are granted; the X keycode and modifiers stored there are what handleTapPress matches a
 * press against and what ungrabTap releases. Waits for the server's replies are followed by
 * drainSoon, because a press read into the queue during the wait would otherwise leave the
 * keyboard frozen.
 */
#include "platform/linux/X11EventSystem.h"

#include "platform/linux/X11KeyTable.h"
#include "platform/linux/X11Keyboard.h"
#include "platform/linux/X11ModifierKeys.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

// The key-down taps: passive grabs of single keys on the root window.
namespace plim {

namespace {

// xcb allocates its errors with malloc, so they must go back through std::free and not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

// The modifier mask of the program's key vocabulary (command 0x100, shift 0x200, option 0x800,
// control 0x1000), which is what the keyboard's translation takes.
std::uint32_t maskOf(EventFlags flags)
{
    // Control lands on 0x100 and super on 0x1000, so control with shift gives 0x300; flags other
    // than the four tested add nothing.
    std::uint32_t mask = 0;
    mask |= (flags & EventFlag::control) != 0 ? 0x100 : 0;
    mask |= (flags & EventFlag::shift) != 0 ? 0x200 : 0;
    mask |= (flags & EventFlag::alt) != 0 ? 0x800 : 0;
    mask |= (flags & EventFlag::super) != 0 ? 0x1000 : 0;
    return mask;
}

// A passive grab matches the modifier state exactly, so one without the locks would miss the key
// while Caps Lock or Num Lock is on. With Num Lock on 0x10 the variants are 0, 0x02, 0x10 and
// 0x12; when numLock is 0 the last two would only repeat the first two.
std::vector<std::uint16_t> lockVariants(std::uint16_t numLock)
{
    std::vector<std::uint16_t> variants { 0, XCB_MOD_MASK_LOCK };
    if (numLock != 0) {
        variants.push_back(numLock);
        variants.push_back(std::uint16_t(XCB_MOD_MASK_LOCK | numLock));
    }
    return variants;
}

} // namespace

std::optional<EventToken> X11EventSystem::addKeyDownTap(
    std::uint16_t keyCode, EventFlags modifiers, TapHandler handler, TapDisabledHandler)
{
    // The desktop never switches a grab off by itself, so the disabled handler is never called.
    if (!handler || !isAvailable()) {
        return std::nullopt;
    }
    KeyTap tap;
    tap.keyCode = keyCode;
    tap.modifiers = modifiers;
    tap.handler = std::move(handler);
    if (!grabTap(tap)) {
        return std::nullopt;
    }
    const EventToken token = m_nextToken++;
    const X11Keyboard keyboard(m_display);
    const auto key = X11KeyTable::forKeyCode(keyCode);
    // Kept so that a release and a press can be matched without asking the keyboard again. 0
    // stands for no keycode, which cannot clash with a real one since X keycodes start at 8.
    tap.xKeycode = key ? keyboard.keycodeFor(key->keysym, key->position).value_or(0) : 0;
    tap.xModifiers = keyboard.xModifiers(maskOf(modifiers));
    m_taps.emplace(token, std::move(tap));
    drainSoon();
    return token;
}

std::optional<EventToken> X11EventSystem::addScrollWheelTap(TapHandler, TapDisabledHandler)
{
    return std::nullopt;
}

void X11EventSystem::setTapEnabled(EventToken token, bool enabled)
{
    const auto found = m_taps.find(token);
    if (found == m_taps.end() || found->second.enabled == enabled) {
        return;
    }
    if (enabled) {
        // Another client may have taken the combination meanwhile: the tap then stays disabled,
        // and a later call to enable it tries again.
        found->second.enabled = grabTap(found->second);
    } else {
        ungrabTap(found->second);
        found->second.enabled = false;
    }
}

void X11EventSystem::removeTap(EventToken token)
{
    const auto found = m_taps.find(token);
    if (found == m_taps.end()) {
        return;
    }
    if (found->second.enabled) {
        ungrabTap(found->second);
    }
    // Reported presses are kept by keycode, not by token, so an entry left behind would make a
    // later tap on this key take its first press for a repeat.
    m_tapReported.erase(found->second.xKeycode);
    m_taps.erase(found);
}

bool X11EventSystem::grabTap(const KeyTap& tap)
{
    const X11Keyboard keyboard(m_display);
    const std::optional<X11KeyTable::Key> key = X11KeyTable::forKeyCode(tap.keyCode);
    const std::optional<std::uint8_t> keycode
        = key ? keyboard.keycodeFor(key->keysym, key->position) : std::nullopt;
    if (!keycode) {
        return false;
    }
    const std::uint16_t modifiers = keyboard.xModifiers(maskOf(tap.modifiers));
    const std::vector<std::uint16_t> variants = lockVariants(keyboard.masks().numLock);
    // All grabs are sent before the first is checked, so the waits overlap instead of costing one
    // round trip per variant.
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t variant : variants) {
        // Synchronous keyboard: the server holds further keys until the tap has answered.
        cookies.push_back(xcb_grab_key_checked(
            m_connection, 0, m_root, modifiers | variant, *keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
    }
    bool granted = true;
    std::vector<bool> held;
    for (const xcb_void_cookie_t cookie : cookies) {
        XcbPointer<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        // No error means the grab was granted. The order is that of variants, which lets the
        // rollback below pair the two by index.
        held.push_back(!error);
        granted = granted && !error;
    }
    // All or nothing: a tap that worked only with some lock states would be reported as granted,
    // so the variants that did succeed are given back.
    if (!granted) {
        for (std::size_t i = 0; i < variants.size(); ++i) {
            if (held[i]) {
                xcb_ungrab_key(m_connection, *keycode, m_root, modifiers | variants[i]);
            }
        }
    }
    xcb_flush(m_connection);
    drainSoon();
    return granted;
}

void X11EventSystem::ungrabTap(const KeyTap& tap)
{
    if (tap.xKeycode == 0 || !isAvailable()) {
        return;
    }
    std::uint16_t numLock = 0;
    {
        std::lock_guard lock(m_mutex);
        numLock = m_numLockMask;
    }
    for (const std::uint16_t variant : lockVariants(numLock)) {
        xcb_ungrab_key(m_connection, tap.xKeycode, m_root, tap.xModifiers | variant);
    }
    xcb_flush(m_connection);
}

void X11EventSystem::handleTapPress(const xcb_key_press_event_t& press)
{
    std::uint16_t altMask = 0;
    std::uint16_t superMask = 0;
    std::uint16_t numLock = 0;
    {
        // The masks are copied out and the lock let go before the handler runs, since a handler
        // may call queries that take the same mutex.
        std::lock_guard lock(m_mutex);
        altMask = m_altMask;
        superMask = m_superMask;
        numLock = m_numLockMask;
    }
    // Drops the locks, and the pointer buttons that sit above the low eight bits. With Num Lock on
    // 0x10, control (0x04) pressed under both locks arrives as 0x16 and compares as 0x04.
    const std::uint16_t significant = press.state & ~(XCB_MOD_MASK_LOCK | numLock) & 0xff;
    TapHandler handler;
    std::uint16_t keyCode = 0;
    for (const auto& [token, tap] : m_taps) {
        if (tap.enabled && tap.xKeycode == press.detail && tap.xModifiers == significant) {
            // Copied, not referenced: the handler may remove its own tap and so destroy the stored
            // one while it runs.
            handler = tap.handler;
            keyCode = tap.keyCode;
            break;
        }
    }
    // A press that matches no enabled tap is still answered, with a replay; unanswered, it would
    // leave the keyboard frozen.
    TapDisposition disposition = TapDisposition::pass;
    if (handler) {
        InputEvent event;
        event.type = InputEventType::keyDown;
        event.keyCode = keyCode;
        event.flags = X11ModifierKeys::flagsForState(press.state, altMask, superMask)
            | (trackedFlags() & EventFlag::deviceDependentMask);
        // A held key presses again and again without a release between: only the first one
        // after the key went down is fresh.
        event.isRepeat = !m_tapReported.insert(press.detail).second;
        event.location = m_mapping.accessibility(QPointF(press.root_x, press.root_y));
        disposition = handler(event);
    }
    // Replay sends the key on to the focused client as if no grab had taken it.
    xcb_allow_events(m_connection,
        disposition == TapDisposition::swallow ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD,
        press.time);
    // The keyboard stays held until the server has this answer, so it must not linger in the
    // output buffer.
    xcb_flush(m_connection);
}

} // namespace plim
