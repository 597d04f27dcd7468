#pragma once

#include "platform/EventFlags.h"

#include <cstdint>

namespace plim {

// The modifier vocabulary of the program's keys. A modifier mask is how key combinations are
// stored and registered (these bits, as the settings file has always held them); "event flags"
// are how input events report the modifiers held.
namespace ModifierMask {
inline constexpr std::uint32_t control = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t alt = 0x800;
inline constexpr std::uint32_t super = 0x1000;
} // namespace ModifierMask

// The event system's modifier flags, under the name the key settings use.
using EventModifierFlags = EventFlags;
namespace EventModifierFlag = EventFlag;

// The modifier mask of event flags: Ctrl, Shift, Alt and Super each give their bit; every other
// flag (caps lock, function, device-dependent bits) is ignored.
std::uint32_t modifierMask(EventModifierFlags flags);

} // namespace plim
