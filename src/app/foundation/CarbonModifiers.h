#pragma once

#include "platform/EventFlags.h"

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

// The event system's modifier flags, under the name the key settings use.
using EventModifierFlags = EventFlags;
namespace EventModifierFlag = EventFlag;

// The Carbon mask of event flags: command, shift, option and control each give their bit; every
// other flag (caps lock, function, device-dependent bits) is ignored.
std::uint32_t carbonModifiers(EventModifierFlags flags);

} // namespace plim
