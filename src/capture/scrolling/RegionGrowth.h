#pragma once

#include "model/Rect.h"

#include <vector>

// Growing a region selection over the text frames it touches.
namespace plim::RegionGrowth {

// `rect` united with every frame of `frames` that intersects `rect` itself (one pass: a frame
// that only meets another taken-in frame stays out).
Rect expand(const std::vector<Rect>& frames, const Rect& rect);

} // namespace plim::RegionGrowth
