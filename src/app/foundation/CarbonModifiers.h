#pragma once

#include <cstdint>

namespace plim {

// The modifier vocabulary of the program's keys. A "Carbon mask" is how key combinations are
// stored and registered; "event flags" are how input events report the modifiers held.
namespace CarbonModifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
} // namespace CarbonModifier

using EventModifierFlags = std::uint64_t;

namespace EventModifierFlag {
inline constexpr EventModifierFlags capsLock = 0x10000;
inline constexpr EventModifierFlags shift = 0x20000;
inline constexpr EventModifierFlags control = 0x40000;
inline constexpr EventModifierFlags option = 0x80000;
inline constexpr EventModifierFlags command = 0x100000;
inline constexpr EventModifierFlags function = 0x800000;
} // namespace EventModifierFlag

// The Carbon mask of event flags: command, shift, option and control each give their bit; every
// other flag (caps lock, function, device-dependent bits) is ignored.
std::uint32_t carbonModifiers(EventModifierFlags flags);

} // namespace plim
