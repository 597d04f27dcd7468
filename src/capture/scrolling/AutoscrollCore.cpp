/*
 * Keeps a running estimate of how far scrolled content has moved while wheel steps are posted.
 * Each scaledStep predicts a movement from gain, content edges and pin, and hands it to the
 * tracker with a fresh frame reading. noteReading and noteMeasured feed back what was seen on
 * screen, and so correct the offset, the gain and the pin that the next step starts from. A pin
 * changes only what is counted: steps are still posted.
 */
#include "capture/scrolling/AutoscrollCore.h"

#include "capture/elements/AccessibilityFrames.h"
#include "capture/scrolling/Autoscroll.h"

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

// A reading counts against the request when step × movement is below −1, and clears the count
// when it is above +1; two against in a row mean the application scrolls the other way.
constexpr double wrongWayProduct = 1;
constexpr int wrongWayToFlip = 2;
// Gain ratios: below this the measurement is taken as noise; within these bounds it is kept.
constexpr double gainFloor = -0.25;
// A ratio from the floor up to 0 is accepted but clamped to 0, so the stored gain is never
// negative.
constexpr double gainCeiling = 1.25;
constexpr int refreshEvery = 10;

} // namespace

AutoscrollCore AutoscrollCore::init(const Rect& viewport, std::optional<Rect> frame)
{
    AutoscrollCore core;
    core.viewport = viewport;
    core.tracker = ScrollTracker::init(frame);
    return core;
}

AutoscrollCore::Action AutoscrollCore::scaledStep(
    double speed, const std::function<std::optional<Rect>()>& readFrame)
{
    const double d = Autoscroll::rounded(speed);
    // A speed that is not a number never reaches a wheel event.
    if (d == 0 || !std::isfinite(d)) {
        return Action::stop();
    }
    const double sign = d > 0 ? 1 : -1;
    if (sign != lastSign) {
        // Only a real reversal discards the gain; the first step has no earlier sign to compare
        // with.
        if (lastSign != 0) {
            gain = 1;
            gainMeasured = false;
        }
        lastSign = sign;
    }

    double g = gain * speed;
    // Counts no more than the distance left: with content bottom 1000, viewport bottom 800 and
    // offset 190, a step of 14 counts as 10.
    if (speed > 0 && contentBottom) {
        g = std::min(g, *contentBottom - viewport.maxY() - offset());
    } else if (speed < 0 && contentTop) {
        g = std::max(g, *contentTop - viewport.minY() - offset());
    }
    double a = Autoscroll::rounded(g);
    // Past an edge the remaining distance changes sign; counting it would move the offset against
    // the request.
    if (d * a < 0) {
        a = 0;
    }

    double counted = a;
    // A step away from the end releases the pin, while one further toward it counts as no
    // movement.
    if (pinned) {
        if (pinned->direction * d < 0) {
            pinned.reset();
            flatReads = 0;
        } else {
            counted = 0;
        }
    }
    postedSum += counted;

    const std::optional<Rect> frame = readFrame ? readFrame() : std::nullopt;
    if (const std::optional<double> m = tracker.observe(frame, counted, d)) {
        if (*m * d < -wrongWayProduct) {
            wrongWay += 1;
            if (wrongWay >= wrongWayToFlip) {
                direction = -direction;
                wrongWay = 0;
                tracker.correct();
            }
        } else if (*m * d > wrongWayProduct) {
            wrongWay = 0;
        }
    }
    // Posts the full rounded speed, not the limited amount, and leaves `direction` out of it.
    return Action::post(d);
}

AutoscrollCore::Action AutoscrollCore::scaledStep(
    double speed, Accessibility& accessibility, const std::optional<AXUIElement>& element)
{
    // The references captured here are used only during this call, since the reader is invoked
    // before scaledStep returns.
    return scaledStep(speed, [&]() -> std::optional<Rect> {
        if (!element) {
            return std::nullopt;
        }
        return AccessibilityTarget::elementFrame(accessibility, *element);
    });
}

void AutoscrollCore::noteReading(double shift, double believed)
{
    if (pinned) {
        if (std::abs(shift - pinned->offset) > unpinDistance) {
            pinned.reset();
            flatReads = 0;
            tracker.reset(shift);
        }
    } else if (lastRegistration && std::abs(believed - lastRegistration->believed) >= flatBelievedMove) {
        if (std::abs(shift - lastRegistration->shift) <= flatShiftTolerance) {
            flatReads += 1;
            if (flatReads >= flatReadsToPin) {
                pinned = Pin { shift, believed - lastRegistration->believed > 0 ? 1.0 : -1.0 };
                tracker.reset(shift);
            }
        } else {
            flatReads = 0;
        }
    }
    // Replaced on each call, so both differences are taken between neighbouring registrations.
    lastRegistration = Registration { believed, shift };
}

void AutoscrollCore::noteMeasured(double measured, double posted, double counted)
{
    if (std::abs(posted) >= gainMinimum) {
        const double ratio = measured / posted;
        if (ratio >= gainFloor) {
            const double clamped = std::clamp(ratio, 0.0, gainCeiling);
            // The first ratio replaces the default outright, later ones are averaged in: gain 1
            // and 30 measured for 40 posted give 0.875.
            gain = gainMeasured ? 0.5 * clamped + 0.5 * gain : clamped;
            gainMeasured = true;
        }
    }
    // Runs even when too little was posted for a gain, because the offset error is known all the
    // same.
    tracker.advance(measured - counted);
}

double AutoscrollCore::withinContent(double value) const
{
    if (contentBottom) {
        // The inner max keeps offset 0 allowed for content shorter than the viewport: bottom 500
        // against 800 gives a limit of 0, not -300.
        value = std::min(value, std::max(0.0, *contentBottom - viewport.maxY()));
    }
    if (contentTop) {
        value = std::max(value, std::min(0.0, *contentTop - viewport.minY()));
    }
    return value;
}

bool AutoscrollCore::needsFrameRefresh() const
{
    const int blind = tracker.blindTicks;
    // The test for a positive count matters because 0 is also divisible by ten.
    return blind == ScrollTracker::refreshTicks || (blind > 0 && blind % refreshEvery == 0);
}

void AutoscrollCore::rebase(std::optional<Rect> frame)
{
    tracker.rebase(frame);
}

} // namespace plim
