#pragma once

#include "platform/HotKeys.h"
#include "platform/linux/X11PointMapping.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace plim {
class X11Keyboard;
}
struct _XDisplay;

namespace plim {

// Global hot keys of an X11 desktop: each registration is a passive key grab on the root
// window, made four times over so that Num Lock and Caps Lock do not matter. A grab that another
// client already holds is refused by the server (BadAccess), which is answered as a conflict.
//
// Keys are found through the X keysym of the virtual key code (X11KeyTable) on the current
// layout; modifiers follow the desktop's mapping (command is Ctrl, control is Super, option is
// Alt). The backend has its own connection to the display, read on the main thread's event loop;
// a change of keyboard mapping re-makes every grab. A press tells where the pointer was when the
// key went down (the key event's own root position, through `mapping`), not where it is when the
// program gets to the event.
//
// The keyboard's map is read once and kept, with the characters the keys type, until the server
// says it changed: a core mapping change, or XKB's new keyboard, map change or switch of the group
// in use. layoutCharacter() looks for such news among what has arrived before it answers, so a
// layout switched a moment ago is already the one it answers for.
//
// Main thread only. Without a display (or when the connection breaks) isAvailable() is false.
class X11HotKeys final : public QObject, public HotKeys {
    Q_OBJECT
public:
    // `displayName` empty means the DISPLAY of the environment.
    explicit X11HotKeys(
        const QByteArray& displayName = {}, X11PointMapping mapping = {}, QObject* parent = nullptr);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    bool isAvailable() const override;
    HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;
    void setPressHandler(PressHandler handler) override;
    // Reads what has arrived on the connection and handles it, with what was read before and
    // not yet handled, now.
    bool handlePendingPresses() override;
    std::optional<QString> layoutCharacter(std::uint32_t keyCode) const override;
    // The keys whose keysym without modifiers is a modifier's (X11ModifierKeys).
    std::optional<EventFlags> modifierKeys() const override;
    // The time of a property change on a window of our own, made after the grabs: the server
    // handles one client's requests in order, so every grab asked for so far was in place then.
    std::optional<double> registrationsHeldSince() override;

private:
    using Event = std::unique_ptr<xcb_generic_event_t, void (*)(void*)>;

    struct Grab {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID id;
        std::uint8_t xKeycode = 0; // 0 while the key is not on the keyboard (after a remap)
        // Every set of X modifier bits the key is grabbed with (X11Keyboard::xModifierSets).
        std::vector<std::uint16_t> xModifiers;
    };

    HotKeyStatus grab(std::uint8_t keycode, std::uint16_t modifiers, std::uint16_t numLock);
    // Grabs the key with each set; ok when the first was granted, with the granted sets.
    HotKeyStatus grabSets(
        std::uint8_t keycode, const std::vector<std::uint16_t>& sets, std::vector<std::uint16_t>& granted);
    void ungrab(std::uint8_t keycode, std::uint16_t modifiers, std::uint16_t numLock);
    void regrabAll();
    void scheduleDrain();
    void drain();
    void handle(const xcb_generic_event_t& event);
    // Whether the event says that the keys now type other characters.
    bool changesKeyboard(const xcb_generic_event_t& event) const;
    // Reads what has arrived without handling it (drain() does, in order): a keyboard change among
    // it makes the kept map go.
    void takeKeyboardNews() const;
    const X11Keyboard& keyboard() const;

    _XDisplay* m_display = nullptr;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    // An input-only window of our own whose property changes tell the server's time; made at
    // the first need.
    std::uint32_t m_clockWindow = 0;
    X11PointMapping m_mapping;
    QSocketNotifier* m_notifier = nullptr;
    std::uint16_t m_numLock = 0; // the Num Lock bit the grabs were made with
    std::map<HotKeyRef, Grab> m_grabs;
    HotKeyRef m_nextRef = 1;
    // Keys whose press was reported and whose release has not come yet: the key repeats of a held
    // key are not presses.
    std::set<std::uint8_t> m_down;
    bool m_drainScheduled = false;
    PressHandler m_handler;
    // XKB's events, when the server has the extension: their type and whether they were asked for.
    std::uint8_t m_xkbEventBase = 0;
    bool m_hasXkb = false;
    // The map as last read, and the characters asked of it; dropped when the keyboard changes.
    mutable std::unique_ptr<X11Keyboard> m_keyboard;
    mutable std::map<std::uint32_t, std::optional<QString>> m_characters;
    // Events read by takeKeyboardNews() and not yet handled.
    mutable std::deque<Event> m_pending;
};

} // namespace plim
