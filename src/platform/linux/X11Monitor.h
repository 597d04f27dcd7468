#pragma once

#include <QRect>

#include <cstdint>

namespace plim {

// One monitor of an X display as RandR describes it, in native pixels of the root window.
struct X11Monitor {
    // The RandR output that shows it (stable while the output stays connected); 1 for the single
    // screen of a display without RandR monitors.
    std::uint32_t id = 0;
    QRect geometry;
    bool primary = false;

    bool operator==(const X11Monitor&) const = default;
};

} // namespace plim
