/*
 * Turns per-tick readings of one element's frame into a believed scroll offset. Each tick goes
 * through observe, which normally moves the offset by the counted amount even when the reading is
 * unusable. While untrusted, it also sums posted, counted and measured amounts until
 * checkAgreement grants trust; from then on, applyMovement can pull the offset back when the
 * content stalls.
 */
#include "capture/scrolling/ScrollTracker.h"

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

// A new frame whose height differs by more than this is another element, not the same one moved.
constexpr double heightTolerance = 2;
// A jump farther than the larger of this and four steps is a relayout, not scrolling.
constexpr double jumpMinimum = 80;
constexpr double jumpSteps = 4;
// Less than this is no movement.
constexpr double stillMovement = 0.5;

} // namespace

ScrollTracker ScrollTracker::init(std::optional<Rect> frame)
{
    ScrollTracker tracker;
    tracker.lastFrame = frame;
    return tracker;
}

std::optional<double> ScrollTracker::observe(
    std::optional<Rect> frame, std::optional<double> counted, double posted)
{
    const double p = counted.value_or(posted);
    const double c = posted;
    std::optional<double> dy;
    if (frame && lastFrame && std::abs(frame->height() - lastFrame->height()) <= heightTolerance) {
        const double moved = lastFrame->minY() - frame->minY();
        // With 30 posted the limit is max(80, 4 × 30) = 120 pt; with 10 posted it stays at 80.
        if (std::abs(moved) <= std::max(jumpMinimum, jumpSteps * std::abs(c))) {
            dy = moved;
        }
    }
    // Stored even when absent, so after one missing frame the next reading has nothing to compare
    // with and is blind too.
    lastFrame = frame;

    if (!dy) {
        blindTicks += 1;
        stalledTicks = 0;
        if (trusted) {
            if (blindTicks >= blindLimit) {
                // This clears the sums, and the same tick then enters them as the first of the new
                // evidence.
                distrust();
            } else {
                offsetAtLastMove = offset + p;
                leadAtLastMove = 0;
            }
        }
        if (!trusted) {
            postedSince += c;
            countedSince += p;
            if (checkAgreement()) {
                lead = countedSince - measuredSince;
                offsetAtLastMove = offset + p;
                leadAtLastMove = 0;
            }
        }
        offset += p;
        return std::nullopt;
    }

    blindTicks = 0;
    stalledTicks = (c != 0 && std::abs(*dy) < stillMovement) ? stalledTicks + 1 : 0;
    if (!trusted) {
        postedSince += c;
        countedSince += p;
        measuredSince += *dy;
        if (checkAgreement()) {
            lead = countedSince - measuredSince;
            applyMovement(*dy, p);
        } else {
            offset += p;
        }
    } else {
        lead += p - *dy;
        applyMovement(*dy, p);
    }
    return dy;
}

bool ScrollTracker::checkAgreement()
{
    // Multiplying by the posted sum makes the test work in both directions: -100 posted needs -80
    // or beyond measured, and opposite signs fail.
    const bool passes = std::abs(postedSince) >= agreementMinimum
        && postedSince * measuredSince >= agreementRatio * postedSince * postedSince;
    if (!passes) {
        agreeing = 0;
        trusted = false;
        return false;
    }
    agreeing += 1;
    trusted = agreeing >= agreementsNeeded;
    return trusted;
}

void ScrollTracker::applyMovement(double movement, double counted)
{
    if (std::abs(movement) >= stillMovement) {
        offsetAtLastMove = offset + counted;
        leadAtLastMove = lead;
        offset += counted;
    } else if (stalledTicks >= stallTicks) {
        // With 100 counted and 85 measured at the last move, two still ticks of 10 carry the
        // offset to 120; the third returns it to 100 - 15 = 85.
        offset = offsetAtLastMove - leadAtLastMove;
    } else {
        offset += counted;
    }
}

bool ScrollTracker::isStalled() const
{
    return trusted && stalledTicks >= stallTicks;
}

void ScrollTracker::distrust()
{
    trusted = false;
    stalledTicks = 0;
    agreeing = 0;
    postedSince = 0;
    measuredSince = 0;
    countedSince = 0;
}

void ScrollTracker::correct()
{
    // Must come before distrust, which zeroes both sums.
    offset += measuredSince - countedSince;
    distrust();
}

void ScrollTracker::reset(double value)
{
    offset = value;
    offsetAtLastMove = value;
    leadAtLastMove = 0;
    stalledTicks = 0;
}

void ScrollTracker::advance(double by)
{
    offset += by;
    // Shifted as well, so that a later stall does not undo the adjustment.
    offsetAtLastMove += by;
}

void ScrollTracker::rebase(std::optional<Rect> frame)
{
    // The offset is kept; only the evidence tied to the old element goes.
    lastFrame = frame;
    stalledTicks = 0;
    blindTicks = 0;
    trusted = false;
    agreeing = 0;
    postedSince = 0;
    measuredSince = 0;
    countedSince = 0;
}

} // namespace plim
