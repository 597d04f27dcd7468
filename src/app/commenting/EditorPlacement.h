#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "model/Size.h"
#include "platform/Screen.h"

#include <vector>

namespace plim {

// Where the comment editor goes beside its target, in the screen space (y up): below the target
// with a 36 point gap, else above it, else over it, left-aligned with it and kept 8 points inside
// the visible frame of the target's screen. Pure.
namespace EditorPlacement {

inline constexpr double gap = 36;
inline constexpr double margin = 8;

// The screen whose frame holds the target's centre, else the first it touches, else the first
// screen; the visible frame of that screen, or the target itself with no screen at all.
Rect bounds(const Rect& target, const std::vector<Screen>& screens);

// The bottom-left corner of a panel of `size`.
Point panelOrigin(Size size, const Rect& target, const std::vector<Screen>& screens);

} // namespace EditorPlacement

} // namespace plim
