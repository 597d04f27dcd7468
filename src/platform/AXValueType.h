#pragma once

#include <cstdint>

namespace plim {

// The kinds of wrapped value the accessibility interface passes for geometry, ranges and
// per-attribute errors, numbered as the interface numbers them (an answer "of type 5" is an
// error in the slot of a batch read).
enum class AXValueType : std::int32_t {
    illegal = 0,
    cgPoint = 1,
    cgSize = 2,
    cgRect = 3,
    cfRange = 4,
    axError = 5,
};

} // namespace plim
