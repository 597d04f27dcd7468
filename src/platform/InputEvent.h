#pragma once

#include "model/Point.h"
#include "platform/EventFlags.h"

#include <cstdint>
#include <optional>

namespace plim {

// The kinds of input event, numbered as the program's event vocabulary numbers them, so that a
// mask is 1 shifted left by the raw value (key down is 10, its mask 1024).
enum class InputEventType : std::uint8_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
};

using InputEventMask = std::uint64_t;

constexpr InputEventMask inputEventMask(InputEventType type)
{
    return InputEventMask { 1 } << static_cast<unsigned>(type);
}

template <typename... Types> constexpr InputEventMask inputEventMask(InputEventType first, Types... rest)
{
    return (inputEventMask(first) | ... | inputEventMask(rest));
}

// One axis of a scroll-wheel event, in the three measures the desktop reports: whole lines
// (wheel clicks), lines as a floating-point number, and pixels. Positive is the wheel turned
// away from the user (vertical) or to the left (horizontal), before any "natural" inversion.
struct ScrollAxis {
    std::int64_t delta = 0;
    double fixedPointDelta = 0;
    std::int64_t pointDelta = 0;

    bool operator==(const ScrollAxis&) const = default;
};

// An input event as monitors and taps see it. Fields that do not belong to the event's type keep
// their defaults.
struct InputEvent {
    static constexpr std::uint16_t unknownKeyCode = 0xFFFF;

    InputEventType type = InputEventType::mouseMoved;
    // Where the pointer was, in the accessibility space (origin top-left of the first screen,
    // y down).
    Point location;
    // Modifier flags at the time of the event; for flagsChanged, the flags after the change.
    EventFlags flags = 0;

    // Key events and flagsChanged: the virtual key code (ANSI positions: 9 is V, 53 Escape,
    // 58 left Option, 61 right Option, …); unknownKeyCode for a key that has none.
    std::uint16_t keyCode = 0;
    // Key down: the key is held and the desktop repeats it.
    bool isRepeat = false;
    // Key and flagsChanged events: when the user pressed or let go, in seconds on the desktop's
    // own clock for input (the X server's time); none where the desktop does not say. Only the
    // difference between two events' times means anything: it holds however late the program
    // gets to them.
    std::optional<double> timestamp;

    // Mouse events: 0 left, 1 right, 2 and up the other buttons.
    int buttonNumber = 0;

    // Scroll wheel.
    ScrollAxis scrollVertical;
    ScrollAxis scrollHorizontal;
    // A device with fine-grained deltas (a touchpad) rather than a notched wheel.
    bool isContinuous = false;
    // Gesture phases of continuous scrolling; 0 outside a gesture.
    std::int64_t scrollPhase = 0;
    std::int64_t momentumPhase = 0;

    bool operator==(const InputEvent&) const = default;
};

} // namespace plim
