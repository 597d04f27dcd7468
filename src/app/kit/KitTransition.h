#pragma once

#include "app/kit/KitMotion.h"
#include "effects/Animation.h"

#include <functional>

namespace plim {

// One short motion of a view, from 0 to 1 over a duration on the kit's clock: each frame hands
// the eased progress to `step`; the last frame hands exactly 1. A new start replaces a run still
// going (from wherever the caller's step left things). Frames tick at 60 a second on the main
// queue, and stop when the run ends or the transition is destroyed. Main thread.
class KitTransition {
public:
    static constexpr double frameInterval = 1.0 / 60;

    explicit KitTransition(const KitMotion& motion);
    ~KitTransition();
    KitTransition(const KitTransition&) = delete;
    KitTransition& operator=(const KitTransition&) = delete;

    // Runs `step` with 0 now and then frame by frame. A duration of 0 or less steps to 1 at once.
    void start(double duration, TimingFunction timing, std::function<void(double)> step);
    // Ends a run at once, stepping to 1.
    void finish();
    bool isRunning() const { return static_cast<bool>(m_step); }

private:
    void tick();

    const KitMotion& m_motion;
    std::function<void(double)> m_step;
    TimingFunction m_timing = TimingFunction::linear;
    double m_begin = 0;
    double m_duration = 0;
    TaskHandle m_frames;
};

} // namespace plim
