#pragma once

#include <cstdint>

namespace plim {

// The state set of an accessible object as the accessibility bus sends it: two 32-bit words,
// bit n of the pair set when the object has state n (numbered as the bus numbers them).
struct AtspiStates {
    std::uint64_t bits = 0;

    static AtspiStates fromWords(std::uint32_t low, std::uint32_t high)
    {
        return AtspiStates { std::uint64_t(low) | (std::uint64_t(high) << 32) };
    }
    bool has(int state) const { return state >= 0 && state < 64 && ((bits >> state) & 1U) != 0; }

    bool operator==(const AtspiStates&) const = default;
};

} // namespace plim
