/*
 * Follows a player's seek slider through the accessibility interface to date its position and tell
 * whether the media moves. readSlider starts from a slider remembered for the window, sliderAt
 * finds one on screen from a rectangle, and measurePlayback samples its value passively;
 * refreshSlider intrudes, moving the keyboard focus to the slider and back. The last two write
 * into the caller's observation, with reading times on the Clock's uptime scale. rememberSlider
 * files a result in the SliderMemory that readSlider consults on a later call. Values are read
 * from another application, so each may be absent and is checked before use.
 */
#include "capture/media/MediaSliders.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/media/MediaContext.h"
#include "capture/media/SliderMemory.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Sleeper.h"

#include <cmath>
#include <deque>
#include <unordered_set>
#include <vector>

namespace plim {

namespace {

// Seconds, exclusive: a maximum of 240.4 fits a remembered duration of 240, one of 240.5 does not.
constexpr double durationTolerance = 0.5;
constexpr double sliderSearchTimeout = 0.08;
// Steps above the hit element, so the climb tests three elements at most: the hit, its parent and
// its grandparent.
constexpr int sliderAncestors = 2;
// Counts entries taken from the queue, repeated ones included, which bounds the search in any
// tree.
constexpr int sliderSearchLimit = 200;
constexpr double sliderMatchTolerance = 2;

constexpr double trustedDistance = 5;
constexpr double sampleInterval = 0.008;
// This and the next limit both run from the first reading, not from a change.
constexpr double quietSampling = 0.35;
constexpr double movingSampling = 0.45;
constexpr std::size_t largestChangeCount = 3;
// Measured rates from about 0.6 to 1.4 are reported as 1.0, so a speed of 1.25 is not told apart
// from normal playback.
constexpr double rateSnap = 0.4;
constexpr double highestRate = 16;
constexpr double lowestRate = 0.1;

constexpr double refreshTimeout = 0.1;
constexpr double focusReleaseWait = 0.05;
constexpr double pollInterval = 0.003;
constexpr double focusArrivalWait = 0.1;
constexpr double changeThreshold = 0.005;
constexpr int webAreaSearch = 64;

const QString roleKey = QStringLiteral("AXRole");
const QString valueKey = QStringLiteral("AXValue");
const QString focusedKey = QStringLiteral("AXFocused");
const QString focusedElementKey = QStringLiteral("AXFocusedUIElement");

bool isWhole(double value)
{
    return value == std::round(value);
}

} // namespace

MediaSliders::MediaSliders(Facilities facilities)
    : m_facilities(facilities)
{
}

std::optional<std::pair<AXUIElement, MediaObservation>> MediaSliders::readSlider(
    const AXUIElement& window, const std::optional<Rect>& windowFrame)
{
    if (!windowFrame) {
        return std::nullopt;
    }
    const std::optional<SliderMemory::RememberedMedia> remembered
        = m_facilities.memory.rememberedMedia(window, *windowFrame);
    if (!remembered) {
        return std::nullopt;
    }
    Accessibility& ax = m_facilities.accessibility;
    const AXUIElement& slider = remembered->slider;
    const std::optional<double> duration = remembered->media.durationSeconds;
    // The role is read again because the remembered element may no longer exist or no longer be a
    // slider; an unreadable role fails the test too.
    if (AccessibilityTarget::stringAttribute(ax, slider, roleKey) == QStringLiteral("AXSlider")) {
        const std::optional<double> value = AccessibilityTarget::numberAttribute(ax, slider, valueKey);
        const std::optional<double> maximum
            = AccessibilityTarget::numberAttribute(ax, slider, QStringLiteral("AXMaxValue"));
        // Another maximum means that other media is loaded, for which the remembered title and
        // duration would be wrong. A record without a duration cannot be checked and fails as
        // well.
        if (value && maximum && duration && std::fabs(*duration - *maximum) < durationTolerance) {
            // The reading time and playback rate are not carried over, since they belong to an
            // earlier reading; measurePlayback and refreshSlider can set them anew.
            MediaObservation fresh;
            fresh.positionSeconds = value;
            fresh.durationSeconds = duration;
            fresh.title = remembered->media.title;
            fresh.playerFrame = remembered->media.playerFrame;
            fresh.seekFrame = remembered->media.seekFrame;
            fresh.isFractional = remembered->media.isFractional;
            fresh.sliderReadsSeconds = remembered->media.sliderReadsSeconds;
            return std::pair(slider, fresh);
        }
    }
    // Reached when any check above fails, a value that could not be read included.
    m_facilities.memory.forget(remembered->index);
    return std::nullopt;
}

std::optional<AXUIElement> MediaSliders::sliderAt(const Rect& seekBar)
{
    if (seekBar.width() < 1 || seekBar.height() < 1) {
        return std::nullopt;
    }
    Accessibility& ax = m_facilities.accessibility;
    AXUIElement systemWide = ax.createSystemWide();
    systemWide.setMessagingTimeout(sliderSearchTimeout);
    const Point centre { seekBar.midX(), seekBar.midY() };
    const AccessibilityTarget::HitResult hit
        = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, std::nullopt, centre);
    if (hit.kind != AccessibilityTarget::HitResult::Kind::element) {
        return std::nullopt;
    }
    // Hit-testing may return a part of the slider, such as its thumb, so the way up is tried
    // before the search below.
    std::optional<AXUIElement> up = hit.element;
    for (int step = 0; up && step <= sliderAncestors; ++step) {
        if (AccessibilityTarget::stringAttribute(ax, *up, roleKey) == QStringLiteral("AXSlider")) {
            return up;
        }
        up = AccessibilityTarget::elementAttribute(ax, *up, QStringLiteral("AXParent"));
    }
    // A queue makes the search breadth-first: elements near the hit are tested before deeper ones.
    std::deque<AXUIElement> queue;
    for (AXUIElement& child :
        AccessibilityTarget::elementsAttribute(ax, hit.element, QStringLiteral("AXChildren"))
            .value_or(std::vector<AXUIElement> {})) {
        queue.push_back(std::move(child));
    }
    // The climb has already tested the hit element, so a child list that leads back to it is not
    // followed.
    std::unordered_set<AXUIElement> seen { hit.element };
    for (int taken = 0; taken < sliderSearchLimit && !queue.empty(); ++taken) {
        const AXUIElement element = queue.front();
        queue.pop_front();
        if (!seen.insert(element).second) {
            continue;
        }
        const std::optional<Rect> frame = AccessibilityTarget::elementFrame(ax, element);
        // Position and width decide, height is not compared. For a bar 600 wide centred at (400,
        // 700), a slider 601 wide centred at (401, 699) matches.
        if (frame && AccessibilityTarget::stringAttribute(ax, element, roleKey) == QStringLiteral("AXSlider")
            && std::fabs(frame->midX() - centre.x) <= sliderMatchTolerance
            && std::fabs(frame->midY() - centre.y) <= sliderMatchTolerance
            && std::fabs(frame->width() - seekBar.width()) <= sliderMatchTolerance) {
            return element;
        }
        // The negative inset grows the frame by the tolerance. Subtrees that do not cover the
        // centre are skipped, but an element without a readable frame rules nothing out, so its
        // children are searched.
        if (!frame || frame->insetBy(-sliderMatchTolerance, -sliderMatchTolerance).contains(centre)) {
            for (AXUIElement& child :
                AccessibilityTarget::elementsAttribute(ax, element, QStringLiteral("AXChildren"))
                    .value_or(std::vector<AXUIElement> {})) {
                queue.push_back(std::move(child));
            }
        }
    }
    return std::nullopt;
}

MediaSliders::Sampling MediaSliders::measurePlayback(
    MediaObservation& observation, const std::optional<AXUIElement>& given)
{
    // Without a value in seconds, the slider cannot be compared with the observed position, nor
    // its speed with real time.
    if (!observation.sliderReadsSeconds) {
        return {};
    }
    std::optional<AXUIElement> slider = given;
    if (!slider && observation.seekFrame) {
        slider = sliderAt(*observation.seekFrame);
    }
    if (!slider) {
        return {};
    }
    Accessibility& ax = m_facilities.accessibility;
    const Clock& clock = m_facilities.clock;
    const std::optional<double> start = AccessibilityTarget::numberAttribute(ax, *slider, valueKey);
    // The negated less-than also rejects a distance that is NaN.
    if (!start || !observation.positionSeconds
        || !(std::fabs(*start - *observation.positionSeconds) < trustedDistance)) {
        // A slider far from what the tree showed is not this player's seek bar.
        return {};
    }
    // Taken right after the reading: it dates that reading and starts the sampling window.
    const double t0 = clock.uptime();
    observation.positionSeconds = start;
    observation.readAt = t0;

    struct Change {
        double value;
        double at;
    };
    std::vector<Change> changes;
    double last = *start;
    for (;;) {
        const double elapsed = clock.uptime() - t0;
        // A first change at 0.30 s extends the limit to 0.45 s, leaving 0.15 s for more changes;
        // without one the loop ends at 0.35 s.
        if (elapsed >= (changes.empty() ? quietSampling : movingSampling)) {
            break;
        }
        m_facilities.sleeper.sleep(sampleInterval);
        const std::optional<double> value = AccessibilityTarget::numberAttribute(ax, *slider, valueKey);
        // A failed reading ends the sampling but keeps the changes collected so far.
        if (!value) {
            break;
        }
        if (*value == last) {
            continue;
        }
        changes.push_back(Change { *value, clock.uptime() });
        last = *value;
        // A slider stepping in whole seconds, say from 12 to 13, will hardly step again within the
        // window, and the moment of this step already dates the position.
        if (isWhole(*value) && isWhole(*start)) {
            break;
        }
        if (changes.size() >= largestChangeCount) {
            break;
        }
    }

    // One fractional value is enough. The flag is only ever set here, never cleared, so what an
    // earlier reading found is kept.
    bool fractions = !isWhole(*start);
    for (const Change& change : changes) {
        fractions = fractions || !isWhole(change.value);
    }
    if (fractions) {
        observation.isFractional = true;
    }
    // The first reading and its time stay in the observation, and its playback rate is left as it
    // was.
    if (changes.empty()) {
        return Sampling { slider, false };
    }
    // The first change dates the position better than the first reading, which may have caught a
    // whole-second slider late in its second.
    observation.positionSeconds = changes.front().value;
    observation.readAt = changes.front().at;
    // Whole steps or a single change give no usable slope, so normal speed is assumed. This also
    // keeps a single change from dividing zero by zero below.
    if (!fractions || changes.size() == 1) {
        observation.playbackRate = 1.0;
    } else {
        // With 10.000 at 0 ms, 10.016 at 8 ms and 10.032 at 16 ms, the rate is 0.032 / 0.016 = 2.
        const double rate
            = (changes.back().value - changes.front().value) / (changes.back().at - changes.front().at);
        if (std::fabs(rate - 1) <= rateSnap) {
            observation.playbackRate = 1.0;
        } else if (!std::isfinite(rate) || rate > highestRate || rate < lowestRate) {
            // A jump back gives a negative rate and a long jump forward a huge one; both are seeks
            // rather than speeds, so the rate stays unknown.
            observation.playbackRate.reset();
        } else {
            observation.playbackRate = rate;
        }
    }
    return Sampling { slider, true };
}

bool MediaSliders::refreshSlider(const AXUIElement& slider, MediaObservation& observation)
{
    Accessibility& ax = m_facilities.accessibility;
    const Clock& clock = m_facilities.clock;
    Sleeper& sleeper = m_facilities.sleeper;
    if (!observation.sliderReadsSeconds) {
        return false;
    }
    const std::optional<ProcessId> pid = ax.pid(slider).toOptional();
    if (!pid) {
        return false;
    }
    AXUIElement application = ax.createApplication(*pid);
    application.setMessagingTimeout(refreshTimeout);
    // Read before the focus is touched: later readings are compared with this value.
    const std::optional<double> start = AccessibilityTarget::numberAttribute(ax, slider, valueKey);
    if (!start) {
        return false;
    }
    // The web area serves as a place to park the focus and as the fallback for giving it back.
    const std::optional<AXUIElement> web
        = AccessibilityTarget::ancestor(ax, slider, QStringLiteral("AXWebArea"), webAreaSearch);
    const auto focusedElement
        = [&] { return AccessibilityTarget::elementAttribute(ax, application, focusedElementKey); };
    std::optional<AXUIElement> previous = focusedElement();
    if (!previous) {
        previous = web;
    }

    bool focusGivenBack = false;
    // Called repeatedly from the loop and once after it; the flag lets only the first call act, so
    // a focus the user moves later is not taken away again.
    const auto giveFocusBack = [&] {
        if (!focusGivenBack && previous) {
            ax.setAttributeValue(*previous, focusedKey, AXValue::fromBool(true));
        }
        focusGivenBack = true;
    };

    // Focusing an element that already has the focus would show no arrival. Without a web area to
    // park it on, the method stops before anything has been changed.
    if (previous && *previous == slider) {
        if (!web) {
            return false;
        }
        // Take the focus off the slider first, so that its arrival can be seen.
        ax.setAttributeValue(*web, focusedKey, AXValue::fromBool(true));
        const double releaseStart = clock.uptime();
        // Waits 0.05 s at most and then goes on regardless; a focus that cannot be read counts as
        // released.
        while (clock.uptime() - releaseStart < focusReleaseWait) {
            const std::optional<AXUIElement> focused = focusedElement();
            if (!focused || *focused != slider) {
                break;
            }
            sleeper.sleep(pollInterval);
        }
    }

    const double t0 = clock.uptime();
    // The focus may already have been moved to the web area, so it is given back on this path too.
    if (ax.setAttributeValue(slider, focusedKey, AXValue::fromBool(true)) != AXError::success) {
        giveFocusBack();
        return false;
    }
    std::optional<double> reading;
    bool changed = false;
    double changedAt = 0;
    double changeReference = 0;
    std::optional<double> focusSeenAt;
    for (;;) {
        sleeper.sleep(pollInterval);
        reading = AccessibilityTarget::numberAttribute(ax, slider, valueKey);
        const double now = clock.uptime();
        // A move counts even before the focus has been seen to arrive.
        if (reading && std::fabs(*reading - *start) > changeThreshold) {
            changed = true;
            changedAt = now;
            changeReference = focusSeenAt.value_or(now);
            break;
        }
        if (!focusSeenAt) {
            const std::optional<AXUIElement> focused = focusedElement();
            if (focused && *focused == slider) {
                focusSeenAt = now;
            } else if (now - t0 >= focusArrivalWait) {
                // The focus never arrived, so an unchanged value proves nothing. Dropping the
                // reading keeps it from being judged as paused.
                reading.reset();
                break;
            }
        }
        if (focusSeenAt) {
            // The focus goes back as soon as its arrival is seen; the value is watched for the
            // rest of the 0.1 s without holding it.
            giveFocusBack();
            if (now - *focusSeenAt >= focusArrivalWait) {
                break;
            }
        }
    }
    giveFocusBack();

    const double reference = changed ? changeReference : focusSeenAt.value_or(t0);
    // The clock is read again after the loop, so a full watch of 0.1 s also meets settleInterval,
    // which is just as long.
    const double elapsed = clock.uptime() - reference;
    const MediaContext::SliderRefresh verdict = MediaContext::sliderVerdict(reading,
        (focusSeenAt || changed) ? MediaContext::Confirmation::given : MediaContext::Confirmation::missing,
        observation.durationSeconds, *start, elapsed);
    switch (verdict.kind) {
    case MediaContext::SliderRefresh::Case::playing:
        observation.positionSeconds = verdict.position;
        // A change noticed at uptime 50.0 is dated 49.8.
        observation.readAt = changedAt - MediaContext::readingLag;
        observation.playbackRate = 1.0;
        break;
    case MediaContext::SliderRefresh::Case::paused:
        observation.positionSeconds = verdict.position;
        // A paused position does not advance, so it needs neither a moment nor a rate.
        observation.readAt.reset();
        observation.playbackRate.reset();
        break;
    case MediaContext::SliderRefresh::Case::unverified:
        // Nothing has been written to the observation on this path, so the caller's values stand.
        return false;
    }
    if (verdict.position && !isWhole(*verdict.position)) {
        observation.isFractional = true;
    }
    return true;
}

void MediaSliders::rememberSlider(
    const MediaObservation& observation, const AXUIElement& slider, const AXUIElement& window, bool verified)
{
    Accessibility& ax = m_facilities.accessibility;
    // The frame is read now, as it is stored with the record, and readSlider looks records up by
    // window and frame.
    const std::optional<AXValue> position
        = AccessibilityTarget::valueAttribute(ax, window, QStringLiteral("AXPosition"));
    const std::optional<AXValue> size
        = AccessibilityTarget::valueAttribute(ax, window, QStringLiteral("AXSize"));
    const std::optional<Point> origin = position ? position->asPoint() : std::nullopt;
    const std::optional<Size> extent = size ? size->asSize() : std::nullopt;
    if (!origin || !extent) {
        return;
    }
    // Asked before the new record is stored, so that an unverified reading does not undo an
    // earlier confirmation.
    const bool wasVerified = m_facilities.memory.isVerified(slider);
    m_facilities.memory.remember(
        RememberedSlider { window, Rect(*origin, *extent), slider, observation, verified || wasVerified });
}

} // namespace plim
