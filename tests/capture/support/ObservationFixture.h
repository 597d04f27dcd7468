#pragma once

#include "CaptureFixture.h"

#include "capture/elements/AccessibilitySwitches.h"
#include "capture/targeting/AimCache.h"
#include "capture/media/MediaSliders.h"
#include "capture/targeting/PlayerReveal.h"
#include "capture/targeting/PointObserver.h"
#include "capture/elements/PointerNudge.h"
#include "capture/media/SliderMemory.h"
#include "platform/Sleeper.h"
#include "platform/sim/SimClock.h"

namespace plim::test {

// Sleeps on the virtual clock and lets a test change the desktop at a given wait.
class ScriptedSleeper final : public Sleeper {
public:
    explicit ScriptedSleeper(sim::SimClock& clock)
        : m_clock(clock)
    {
    }
    void sleep(double seconds) override
    {
        ++count;
        m_clock.advance(seconds);
        if (onSleep) {
            onSleep(count);
        }
    }

    int count = 0;
    std::function<void(int)> onSleep;

private:
    sim::SimClock& m_clock;
};

// Counts nudges; a test may make them fail or make a player appear.
class CountingNudge final : public PointerNudge {
public:
    bool nudge() override
    {
        ++count;
        if (onNudge) {
            onNudge();
        }
        return succeeds;
    }

    int count = 0;
    bool succeeds = true;
    std::function<void()> onNudge;
};

// Media files by extension, as the content classifier judges them.
inline bool isMediaAddress(const QUrl& url)
{
    static const QStringList extensions { "mp4", "mov", "mkv", "webm", "mp3", "m4a", "wav", "flac" };
    const QString path = url.path();
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 0 && extensions.contains(path.mid(dot + 1).toLower());
}

// The observation at a point over a simulated desktop, with every store it uses. The first screen
// is 900 pt high: screenPoint(x, y) is the screen point of the accessibility point (x, y).
class ObservationFixture : public AccessibilityFixture {
protected:
    static Point screenPoint(double x, double y) { return Point { x, 900 - y }; }

    AXObservation observe(Point axPoint, bool reuseAim = false)
    {
        return m_observer.observe(screenPoint(axPoint.x, axPoint.y), std::nullopt, reuseAim, 0.25f);
    }

    ScriptedSleeper m_sleeper { m_platform.clock() };
    CountingNudge m_nudge;
    AccessibilitySwitches m_switches { m_platform.accessibility(), m_platform.workspace(),
        m_platform.scheduler() };
    AimCache m_cache { m_platform.scheduler() };
    SliderMemory m_memory { m_platform.scheduler() };
    MediaSliders m_sliders { MediaSliders::Facilities {
        m_platform.accessibility(), m_platform.workspace(), m_platform.clock(), m_sleeper, m_memory } };
    PlayerReveal m_reveal { PlayerReveal::Facilities { m_platform.accessibility(), m_platform.workspace(),
        m_platform.screens(), m_platform.eventSystem(), m_platform.clock(), m_sleeper, m_nudge,
        m_roleRules } };
    // The context builder makes an item of everything but bare surfaces.
    std::function<bool(const AXObservation&)> m_hasItem = [](const AXObservation& observation) {
        static const QStringList surfaces { "AXWindow", "AXApplication", "AXWebArea", "AXScrollArea",
            "AXSplitGroup" };
        return observation.media || !observation.pointed || !observation.pointed->role
            || !surfaces.contains(*observation.pointed->role);
    };
    PointObserver m_observer { PointObserver::Facilities { m_platform.accessibility(), m_platform.workspace(),
        m_platform.screens(), m_platform.clock(), m_sleeper, m_switches, m_roleRules, m_cache, m_sliders,
        m_memory, m_reveal, isMediaAddress,
        [this](const AXObservation& observation) { return m_hasItem(observation); } } };
};

} // namespace plim::test
