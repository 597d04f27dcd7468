#pragma once

#include "app/foundation/AimModifier.h"
#include "platform/EventFlags.h"

namespace plim {

// Whether the modifier flags of an event say that exactly the aim modifier is held: the
// device-independent flags, Caps Lock, the numeric-pad and function flags left out, must equal
// the modifier's own, and for one side of Option only that side's key may be down.
bool isAimModifierHeld(AimModifier modifier, EventFlags flags);

// How long the aim modifier must be held alone before aiming arms: 0.1 s, and 0.08 s for the
// modifiers made of two keys.
double aimArmDelay(AimModifier modifier);

} // namespace plim
