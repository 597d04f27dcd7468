#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace plim {

// The key events this program posts to put the user's held modifiers aside around a synthetic
// wheel click, so that the raw-event reading does not take them for the user's own. A wheel
// click posted while the user holds Alt (the aim modifier) would otherwise reach Qt programs as
// a sideways scroll, and letting Alt go for it must not end the user's aim.
//
// Each posted key event is expected once, in the order posted per key; an expected event not seen
// within `lifetime` is forgotten, so that a lost echo never swallows a later key of the user's.
// Main thread only.
class X11PostedKeyEchoes {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds lifetime { 1000 };

    void expect(std::uint8_t keycode, bool down, Clock::time_point now);
    // True, and forgotten, when a key event is the echo of one posted; false for the user's own.
    bool consume(std::uint8_t keycode, bool down, Clock::time_point now);

private:
    struct Echo {
        std::uint8_t keycode = 0;
        bool down = false;
        Clock::time_point postedAt;
    };

    std::deque<Echo> m_echoes;
};

} // namespace plim
