#pragma once

#include "model/Point.h"
#include "platform/EventFlags.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// What a registered hot key answers with when pressed: the registrant's signature and its own
// number for the key. Several parts of one program may share a signature.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    bool operator==(const HotKeyID&) const = default;
};

// One press of a held hot key.
struct HotKeyPress {
    HotKeyID id;
    // Where the pointer was when the key went down, in the accessibility space (origin top-left
    // of the first screen, y down); none when the desktop does not say. A busy program handles a
    // press late, when the pointer may have moved on: this is where the user pressed.
    std::optional<Point> location;
    // When the key went down, on the desktop's input clock (InputEvent::timestamp's); none when
    // the desktop does not say.
    std::optional<double> time;

    bool operator==(const HotKeyPress&) const = default;
};

// One registration, as answered by HotKeys::registerHotKey. Never 0.
using HotKeyRef = std::uint64_t;

enum class HotKeyStatus {
    ok,
    conflict, // another application holds the same key with the same modifiers
    unknownKey, // the keyboard has no key for the key code
    unavailable, // the desktop offers no global hot keys (see HotKeys::isAvailable)
};

struct HotKeyRegistration {
    HotKeyStatus status = HotKeyStatus::unavailable;
    HotKeyRef ref = 0; // set only when status is ok

    bool operator==(const HotKeyRegistration&) const = default;
};

// System-wide hot keys and the keyboard layout.
//
// Keys are named in the program's vocabulary: virtual key codes of the ANSI keyboard (0 is A,
// 8 is C, 9 is V, 53 is Escape, …) and modifier masks with command 0x100, shift 0x200,
// option 0x800 and control 0x1000. A backend translates both to its desktop's keys: on a PC
// keyboard command is Ctrl, control is Super, option is Alt. Beside option, the right-option bit
// 0x4000 says the right Alt key holds option too, also where the layout makes it AltGr; a
// registration with it is the same key as one without. A hot key fires whatever the state of
// Num Lock and Caps Lock.
//
// Threads: main thread only. Registration is synchronous and answers whether the desktop took
// the key. Presses are reported on the main thread, from the event loop, never inside a call
// to this interface but handlePendingPresses(). Nothing throws.
class HotKeys {
public:
    using PressHandler = std::function<void(const HotKeyPress&)>;

    virtual ~HotKeys() = default;

    // False when the desktop cannot give global hot keys at all (no X display, for one); every
    // registration then answers `unavailable`. The layout may still be known.
    virtual bool isAvailable() const = 0;

    // Takes the key with exactly these modifiers system-wide; a press of it reports `id`. The
    // same key and modifiers may be registered only once by this program at a time: a second
    // registration answers `conflict` like a foreign one.
    virtual HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id)
        = 0;

    // Gives the key back. An unknown or already released reference is ignored.
    virtual void unregisterHotKey(HotKeyRef ref) = 0;

    // The one receiver of presses; an empty function detaches it. A press is reported once, when
    // the key goes down (holding it does not repeat), and only while its registration is held.
    virtual void setPressHandler(PressHandler handler) = 0;

    // Reports now, inside this call, the presses that have reached the program and wait for the
    // event loop; whether anything was waiting (a press, or other news of the keyboard, handled
    // the same way).
    virtual bool handlePendingPresses() = 0;

    // The desktop's input clock (InputEvent::timestamp's) at a moment when every registration
    // made so far had taken hold, asked of the desktop now (on X11 a round trip). A key that went
    // down before it was no hot key yet: it went to the application in front, and reaches the
    // program only as a plain key event. None when the desktop does not say.
    virtual std::optional<double> registrationsHeldSince() = 0;

    // The text that the current keyboard layout types for the key without modifiers, as the
    // layout gives it (not trimmed); none when the layout is not known or the key types nothing.
    // Read afresh at every call, so a change of layout shows at once.
    virtual std::optional<QString> layoutCharacter(std::uint32_t keyCode) const = 0;

    // The modifier keys the current keyboard has, as the side flags of the keys that hold them
    // (EventFlag::leftAlt for a left Alt key, rightOption for a right Alt or AltGr key, …);
    // none when the layout is not known. Read afresh at every call.
    virtual std::optional<EventFlags> modifierKeys() const = 0;
};

} // namespace plim
