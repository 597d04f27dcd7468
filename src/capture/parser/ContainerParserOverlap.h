#pragma once

#include "model/Rect.h"

#include <vector>

namespace plim::ContainerParser {

// Whether two frames lie on one line: their vertical overlap is at least half the smaller height.
bool sharesLine(const Rect& a, const Rect& b);

// Which boxes survive being drawn over. Box i is dropped when a later box j that is not tall
// overlaps at least half of i's area, or shares i's line and overlaps it horizontally by at least
// the larger of 4 points and a quarter of the narrower width; a tall box always stays. The answer
// is that of comparing every pair; a grid of cells limits the comparisons to boxes that can meet.
std::vector<bool> keptAfterOverlap(const std::vector<Rect>& frames, const std::vector<bool>& tall);

} // namespace plim::ContainerParser
