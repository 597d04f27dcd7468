#include "effects/Animation.h"

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

// One coordinate of the cubic curve from 0 to 1 with control values c1 and c2.
double bezier(double t, double c1, double c2)
{
    const double u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

double easeOut(double x)
{
    // The curve's x grows monotonically with t, so halving finds t to well under a thousandth.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        if (bezier(mid, 0, 0.58) < x) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return bezier((low + high) / 2, 0, 1);
}

} // namespace

double applyTiming(TimingFunction timing, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    switch (timing) {
    case TimingFunction::linear:
        return p;
    case TimingFunction::easeOut:
        // The ends are exact, so a finished or unstarted curve draws its end values.
        return p == 0 || p == 1 ? p : easeOut(p);
    }
    return p;
}

AnimationTrack AnimationTrack::basic(AnimatedProperty property, double from, double to)
{
    return AnimationTrack { property, { from, to }, { 0, 1 } };
}

AnimationTrack AnimationTrack::keyframes(
    AnimatedProperty property, std::vector<double> values, std::vector<double> keyTimes)
{
    return AnimationTrack { property, std::move(values), std::move(keyTimes) };
}

double AnimationTrack::valueAt(double progress) const
{
    if (values.empty()) {
        return 0;
    }
    const std::size_t count = std::min(values.size(), keyTimes.size());
    if (count < 2 || progress <= keyTimes.front()) {
        return values.front();
    }
    for (std::size_t i = 1; i < count; ++i) {
        if (progress <= keyTimes[i]) {
            const double span = keyTimes[i] - keyTimes[i - 1];
            const double f = span > 0 ? (progress - keyTimes[i - 1]) / span : 1;
            return values[i - 1] + (values[i] - values[i - 1]) * f;
        }
    }
    return values[count - 1];
}

Animation Animation::basic(
    AnimatedProperty property, double from, double to, double duration, double beginTime)
{
    Animation animation;
    animation.tracks = { AnimationTrack::basic(property, from, to) };
    animation.duration = duration;
    animation.beginTime = beginTime;
    return animation;
}

Animation Animation::group(std::vector<AnimationTrack> tracks, double duration, double beginTime)
{
    Animation animation;
    animation.tracks = std::move(tracks);
    animation.duration = duration;
    animation.beginTime = beginTime;
    return animation;
}

std::optional<double> Animation::progressAt(double time) const
{
    if (time < beginTime) {
        if (fillMode == FillMode::backwards) {
            return applyTiming(timing, 0);
        }
        return std::nullopt;
    }
    if (duration <= 0 || isFinished(time)) {
        return std::nullopt;
    }
    const double local = time - beginTime;
    if (repeat == Repeat::indefinitely) {
        return applyTiming(timing, std::fmod(local, duration) / duration);
    }
    return applyTiming(timing, std::min(local / duration, 1.0));
}

std::optional<double> Animation::valueAt(AnimatedProperty property, double time) const
{
    for (const AnimationTrack& track : tracks) {
        if (track.property == property) {
            const std::optional<double> progress = progressAt(time);
            if (!progress) {
                return std::nullopt;
            }
            return track.valueAt(*progress);
        }
    }
    return std::nullopt;
}

bool Animation::drives(AnimatedProperty property) const
{
    return std::any_of(
        tracks.begin(), tracks.end(), [&](const AnimationTrack& t) { return t.property == property; });
}

std::optional<double> Animation::nextStepAt(AnimatedProperty property, double time, double step) const
{
    const auto track = std::find_if(
        tracks.begin(), tracks.end(), [&](const AnimationTrack& t) { return t.property == property; });
    if (track == tracks.end() || timing != TimingFunction::linear || duration <= 0 || !(step > 0)
        || isFinished(time)) {
        return std::nullopt;
    }
    if (time < beginTime) {
        // Nothing until it begins; a first frame held from before goes on unchanged as it begins,
        // so the first change is its first step after that.
        return fillMode == FillMode::backwards ? nextStepAt(property, beginTime, step) : std::optional(beginTime);
    }
    const double cycleStart = repeat == Repeat::indefinitely
        ? beginTime + std::floor((time - beginTime) / duration) * duration
        : beginTime;
    const double progress = std::clamp((time - cycleStart) / duration, 0.0, 1.0);
    const std::size_t count = std::min(track->values.size(), track->keyTimes.size());
    // The straight piece of the cycle that `progress` lies on; past the last key time the value
    // stays put until the cycle ends.
    double segmentEnd = 1;
    for (std::size_t i = 1; i < count; ++i) {
        const double k0 = track->keyTimes[i - 1];
        const double k1 = track->keyTimes[i];
        if (progress >= k1 || k1 <= k0) {
            continue;
        }
        if (progress < k0) {
            segmentEnd = k0;
            break;
        }
        const double v0 = track->values[i - 1];
        const double v1 = track->values[i];
        segmentEnd = k1;
        if (v1 != v0) {
            // Rounded, the value changes when it passes the half step on its way.
            const double drawn = std::round(track->valueAt(progress) / step);
            const double edge = (v1 > v0 ? drawn + 0.5 : drawn - 0.5) * step;
            const double at = k0 + (edge - v0) / (v1 - v0) * (k1 - k0);
            // (On the edge itself, the next instant may draw differently.)
            if (at >= progress && at < k1) {
                segmentEnd = at;
            }
        }
        break;
    }
    return cycleStart + segmentEnd * duration;
}

bool Animation::isFinished(double time) const
{
    return repeat == Repeat::once && time >= beginTime + std::max(duration, 0.0);
}

} // namespace plim
