#pragma once

#include <optional>

namespace plim {

// The scroll direction the desktop's own settings choose for each kind of pointing device
// ("natural scrolling": content follows the fingers). Only read: the program never changes it,
// and reverses scrolling on top of it.
//
// Threads: main thread only. Synchronous and cheap enough to ask at every redraw; nothing is
// cached, so a change made in the desktop's settings is seen at the next read. Nothing throws.
class DesktopScrollSettings {
public:
    enum class Device { mouse, touchpad };

    virtual ~DesktopScrollSettings() = default;

    // Whether the desktop scrolls this kind of device naturally; none when the desktop keeps no
    // such setting (then the caller decides what to assume).
    virtual std::optional<bool> naturalScrolling(Device device) const = 0;
};

} // namespace plim
