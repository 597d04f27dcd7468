#pragma once

namespace plim {

// What decides whether a looping clip plays: the state of the program and of the window that
// shows the clip, gathered by LoopingVideo from Qt and kept apart from the player so the rule can
// be tried on its own.
struct LoopingVideoConditions {
    // The window is closing (its close event): stop whatever the rest says.
    bool forceStop = false;
    // The desktop hid or suspended the whole program.
    bool applicationHidden = false;
    bool hasWindow = false;
    bool windowVisible = false;
    bool windowMinimized = false;
    // The window system reports some of the window on screen.
    bool windowExposed = false;
    // The program has the keyboard focus of the desktop.
    bool applicationActive = false;

    bool operator==(const LoopingVideoConditions&) const = default;
};

enum class LoopingVideoPlayback { play, pause };

// The first rule that matches decides: a forced stop, a hidden program, no window, a window not
// shown or minimised pause; an exposed window plays; a covered window pauses while the program is
// active (our own window covers it) and plays otherwise (another program's window lies on top, and
// the window system may still be drawing ours).
constexpr LoopingVideoPlayback loopingVideoPlayback(const LoopingVideoConditions& c)
{
    if (c.forceStop || c.applicationHidden || !c.hasWindow || !c.windowVisible || c.windowMinimized) {
        return LoopingVideoPlayback::pause;
    }
    if (c.windowExposed) {
        return LoopingVideoPlayback::play;
    }
    return c.applicationActive ? LoopingVideoPlayback::pause : LoopingVideoPlayback::play;
}

} // namespace plim
