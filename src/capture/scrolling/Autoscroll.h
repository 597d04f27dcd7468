#pragma once

// The speed profile of a selection dragged to the edge of a scroll area: how many points per
// engine tick (16 ms) the content scrolls for a pointer at a given height. Stateless; any thread.
namespace plim::Autoscroll {

// Depth of the edge band at the top and bottom of the viewport in which scrolling starts.
inline constexpr double band = 24;
// Speed at the band's inner border and at the viewport's edge.
inline constexpr double slowSpeed = 2;
inline constexpr double edgeRate = 14;
// Speed reached `overshoot` points beyond the edge, and kept farther out.
inline constexpr double maxSpeed = 48;
inline constexpr double overshoot = 160;

// The signed speed for a pointer at screen y over a viewport spanning minY...maxY (accessibility
// space, y down): positive scrolls forward (pointer in or below the bottom band), negative
// backward. 0 outside both bands, for a viewport without height and for a band of 0 or less.
// When the pointer lies in both bands (a viewport lower than two bands) the deeper one wins;
// equal depths scroll forward.
double edgeSpeed(double y, double minY, double maxY, double band);

// The unsigned speed for a depth measured from the band's inner border toward the edge: from 2
// to 14 across the band, then from 14 to 48 over the first 160 points beyond the edge.
double ramp(double depth, double band);

// Halves away from zero, the rounding of every step and counted amount.
double rounded(double value);

} // namespace plim::Autoscroll
