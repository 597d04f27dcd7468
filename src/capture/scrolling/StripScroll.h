#pragma once

#include <optional>
#include <vector>

// How far the content moved between two strip samples of a scrolling area (see StripProbe).
// Stateless; any thread.
namespace plim::StripScroll {

// Least contrast, in gray levels (mean absolute deviation of the rows), that can show movement.
inline constexpr double minimumContrast = 3.0;

// The shift in rows between two samples' `rows` (one mean gray level per pixel row, top to bottom):
// positive when the content moved up on screen (row i of `next` matches row i + shift of
// `previous`). Tries shifts up to `maxShift` either way, keeping overlaps of at least a third of
// the rows. Absent for samples under 32 rows, a negative `maxShift`, a flat strip, a poor best
// match, or a match that repeating content makes ambiguous: several candidates more than 3 rows
// apart are resolved by `expected` (the shift the posted steps suggest) within 12 rows, or within
// a third of it beyond 35 rows, and never when `ignoreExpected`.
std::optional<int> estimateShift(const std::vector<float>& previous, const std::vector<float>& next,
    int maxShift, int expected, bool ignoreExpected);

} // namespace plim::StripScroll
