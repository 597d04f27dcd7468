#pragma once

namespace plim {

// Makes players that hide their controls show them again: one synthetic mouse-moved event at the
// pointer's current location (left button, from a private event source, entering at the hardware
// level), as if the user had moved the mouse without moving it.
//
// Main thread; synchronous. The only effect the reads of other applications have on the desktop
// besides the accessibility switches and a slider's focus.
class PointerNudge {
public:
    virtual ~PointerNudge() = default;

    // False when the event could not be made or posted.
    virtual bool nudge() = 0;
};

} // namespace plim
