#pragma once

#include <cstdint>
#include <limits>

namespace plim {

// The layers of the window list, lowest to highest. The numbers are the ones the program's logic
// compares (a normal document window is in layer 0); a backend maps its desktop's window types and
// states onto them.
struct WindowLayer {
    static constexpr std::int32_t desktop = std::numeric_limits<std::int32_t>::min() + 20;
    static constexpr std::int32_t normal = 0;
    static constexpr std::int32_t floating = 3;
    static constexpr std::int32_t dock = 20;
    static constexpr std::int32_t status = 25;
    static constexpr std::int32_t popUpMenu = 101;
    static constexpr std::int32_t help = 200;
    static constexpr std::int32_t dragging = 500;
    static constexpr std::int32_t screenSaver = 1000;
};

} // namespace plim
