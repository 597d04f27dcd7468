#pragma once

#include <optional>
#include <vector>

namespace plim {

// The properties of a layer that an animation may drive.
enum class AnimatedProperty { opacity, transformScale, lineDashPhase, strokeEnd };

// How progress through a cycle maps onto time: evenly, or quickly at first and settling at the end
// (the cubic curve (0, 0), (0.58, 1)).
enum class TimingFunction { linear, easeOut };

// Whether the first frame is shown before the begin time; after its end an animation always
// stops applying (it is removed on completion).
enum class FillMode { removed, backwards };

enum class Repeat { once, indefinitely };

// One property's values over one cycle: `values[i]` is reached at `keyTimes[i]` (fractions of the
// cycle, ascending from 0 to 1), with straight lines between. A basic animation is two values at
// 0 and 1.
struct AnimationTrack {
    AnimatedProperty property = AnimatedProperty::opacity;
    std::vector<double> values;
    std::vector<double> keyTimes;

    bool operator==(const AnimationTrack&) const = default;

    static AnimationTrack basic(AnimatedProperty property, double from, double to);
    static AnimationTrack keyframes(
        AnimatedProperty property, std::vector<double> values, std::vector<double> keyTimes);

    // The value at `progress` (0 to 1) through the cycle; clamped at the ends.
    double valueAt(double progress) const;
};

// A timed change of layer properties: a basic animation, a keyframe animation or a group of them
// sharing one begin time, duration and timing (a member spans the whole group). Times are the
// uptime of the program's `Clock`, so an animation is evaluated at any instant, real or virtual.
struct Animation {
    std::vector<AnimationTrack> tracks;
    double beginTime = 0;
    double duration = 0;
    TimingFunction timing = TimingFunction::linear;
    FillMode fillMode = FillMode::removed;
    Repeat repeat = Repeat::once;

    bool operator==(const Animation&) const = default;

    static Animation basic(
        AnimatedProperty property, double from, double to, double duration, double beginTime);
    static Animation group(std::vector<AnimationTrack> tracks, double duration, double beginTime);

    // The timed progress through the current cycle at `time`; absent while the animation does not
    // apply (before its begin without backwards fill, or after its end).
    std::optional<double> progressAt(double time) const;

    // The value the animation gives `property` at `time`; absent when it does not apply or has no
    // track for the property.
    std::optional<double> valueAt(AnimatedProperty property, double time) const;

    bool drives(AnimatedProperty property) const;

    // For a value drawn in whole `step`s: the first instant after `time` at which the value of
    // `property`, rounded to a step, may differ from what it is at `time` (a cycle's end counts,
    // where the value jumps back). Absent when the animation does not drive the property or
    // cannot tell (a timing that is not linear) and after its end.
    std::optional<double> nextStepAt(AnimatedProperty property, double time, double step) const;

    // True once the animation can no longer apply: at or after its end.
    bool isFinished(double time) const;
};

// The timing curve applied to a linear progress from 0 to 1.
double applyTiming(TimingFunction timing, double progress);

} // namespace plim
