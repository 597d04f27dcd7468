#pragma once

namespace plim {

// Which axes of a device's scrolling are to be reversed.
struct ScrollAxes {
    bool vertical = false;
    bool horizontal = false;

    bool any() const { return vertical || horizontal; }

    bool operator==(const ScrollAxes&) const = default;
};

} // namespace plim
