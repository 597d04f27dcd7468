#pragma once

#include <cstdint>

namespace plim {

// The modifier flags of input events: the device-independent bits in the upper half of the word
// (what the user holds, whichever side) and the device-dependent bits in the lower half (which
// side's key is down). The keys are named as on a PC keyboard: Ctrl, Shift, Alt, Super. The bits
// are those of the key settings the program stores, so stored combinations read as they always
// have.
using EventFlags = std::uint64_t;

namespace EventFlag {
// Device-independent.
inline constexpr EventFlags capsLock = 0x10000;
inline constexpr EventFlags shift = 0x20000;
inline constexpr EventFlags super = 0x40000;
inline constexpr EventFlags alt = 0x80000;
inline constexpr EventFlags control = 0x100000;
inline constexpr EventFlags numericPad = 0x200000;
inline constexpr EventFlags help = 0x400000;
inline constexpr EventFlags function = 0x800000;
inline constexpr EventFlags deviceIndependentMask = 0xFFFF0000;

// Device-dependent: the side of each modifier key that is down.
inline constexpr EventFlags leftSuper = 0x1;
inline constexpr EventFlags leftShift = 0x2;
inline constexpr EventFlags rightShift = 0x4;
inline constexpr EventFlags leftControl = 0x8;
inline constexpr EventFlags rightControl = 0x10;
inline constexpr EventFlags leftAlt = 0x20;
inline constexpr EventFlags rightAlt = 0x40;
inline constexpr EventFlags rightSuper = 0x2000;
inline constexpr EventFlags deviceDependentMask = 0xFFFF;
} // namespace EventFlag

} // namespace plim
