#pragma once

#include "model/Rect.h"

#include <optional>

namespace plim {

// How far the content of a scroll area is believed to have moved while the autoscroll engine posts
// wheel steps, and the evidence for it: the frame of one element inside the content, read after
// every tick. Readings are compared with the posted steps until they have agreed often enough to
// be trusted; once trusted, a content that stops moving snaps the offset back to where it was last
// seen moving, and a long run of readings without a usable frame withdraws the trust.
//
// Offsets and frames are in points, accessibility space (y down); a positive offset means the
// content scrolled forward (moved up on screen). A plain value owned by the autoscroll core; every
// operation changes it in place. Not thread-safe: used on the autoscroll engine's queue only.
struct ScrollTracker {
    // Usable readings without movement after which a trusted tracker counts as stalled.
    static constexpr int stallTicks = 3;
    // Blind ticks after which the engine first looks for the element's frame again.
    static constexpr int refreshTicks = 6;
    // Blind ticks after which trust is withdrawn.
    static constexpr int blindLimit = 40;
    // Posted movement needed before readings are compared with it.
    static constexpr double agreementMinimum = 60;
    // Consecutive agreeing checks that make the tracker trusted.
    static constexpr int agreementsNeeded = 4;
    // Share of the posted movement that must be measured.
    static constexpr double agreementRatio = 0.8;

    double offset = 0; // believed content offset
    int stalledTicks = 0; // usable readings in a row that moved under 0.5 pt while a step was posted
    int blindTicks = 0; // ticks in a row without a usable reading
    bool trusted = false; // readings have been shown to follow the scroll
    std::optional<Rect> lastFrame; // the element frame of the previous reading
    int agreeing = 0; // agreement checks passed in a row
    double postedSince = 0; // posted steps summed while untrusted
    double measuredSince = 0; // measured movements summed while untrusted
    // Counted amounts summed while untrusted. The offset is built from counted amounts, which fall
    // short of the posted steps at a content edge, at a pin or under a measured gain; the lead at
    // the moment of trust and the correction after a direction flip use them, so that the offset
    // lands on the measured position rather than short of it by what was never counted.
    double countedSince = 0;
    double offsetAtLastMove = 0; // the offset after the last tick that showed movement
    double lead = 0; // how far the counted amounts run ahead of measured movement while trusted
    double leadAtLastMove = 0; // `lead` at the last tick that showed movement

    bool operator==(const ScrollTracker&) const = default;

    // `lastFrame` = frame, everything else zero or false.
    static ScrollTracker init(std::optional<Rect> frame);

    // One reading after a tick that posted `posted` and counted `counted` (absent: the posted
    // amount). Answers the measured movement (last top − new top) when the reading was usable:
    // both frames present, heights within 2 pt, and a jump of at most max(80, 4 × |posted|).
    std::optional<double> observe(std::optional<Rect> frame, std::optional<double> counted, double posted);

    // Trusted, and at least `stallTicks` readings in a row without movement.
    bool isStalled() const;
    // Drops the trust and the agreement evidence.
    void distrust();
    // Folds the untrusted evidence into the offset (measured instead of counted), then distrusts.
    void correct();
    // The offset is known to be `value` (a registration pinned it, or released the pin).
    void reset(double value);
    // The offset moved by `by` more than was counted (a strip measurement).
    void advance(double by);
    // Starts over on a newly found element's frame, untrusted.
    void rebase(std::optional<Rect> frame);

private:
    // Compares the untrusted sums; true when this check made the tracker trusted.
    bool checkAgreement();
    // Records movement or falls back to the last moving position, and moves the offset by `counted`.
    void applyMovement(double movement, double counted);
};

} // namespace plim
