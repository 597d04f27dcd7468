/*
 * Drives a step callback from repeated frames, working out progress from elapsed time rather than
 * counting frames, so late frames do not stretch the run.
 */
#include "app/kit/KitTransition.h"

namespace plim {

KitTransition::KitTransition(const KitMotion& motion)
    : m_motion(motion)
{
}

KitTransition::~KitTransition()
{
    m_frames.cancel();
}

void KitTransition::start(double duration, TimingFunction timing, std::function<void(double)> step)
{
    m_frames.cancel();
    m_frames = {};
    m_step = std::move(step);
    m_timing = timing;
    m_duration = duration;
    m_begin = m_motion.uptime();
    // Ending here also keeps tick() from dividing by a zero duration.
    if (duration <= 0) {
        finish();
        return;
    }
    m_step(0);
    m_frames = m_motion.frames(frameInterval, [this] { tick(); });
}

void KitTransition::finish()
{
    m_frames.cancel();
    m_frames = {};
    if (!m_step) {
        return;
    }
    // Cleared first: the step may start another run.
    const std::function<void(double)> step = std::move(m_step);
    // A moved-from function has no specified state, and isRunning() relies on this one being
    // empty.
    m_step = nullptr;
    step(1);
}

void KitTransition::tick()
{
    const double progress = (m_motion.uptime() - m_begin) / m_duration;
    if (progress >= 1) {
        finish();
        return;
    }
    m_step(applyTiming(m_timing, progress));
}

} // namespace plim
