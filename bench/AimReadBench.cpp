// Latency of the reads of the application under the pointer on the simulated desktop: the aim
// read over a window of about 2,000 elements when the pointer stays inside the outlined element
// (a cache hit: one hit test) and when it moves to another element (a full read), a full
// observation at a point (the plim of an element), and the worst case of an application that no
// longer answers. The simulated desktop answers at once, so the figures are the cost of the
// program's own work and its number of calls; "virtualSeconds" is the time the read would have
// waited on the desktop (messaging time-outs, sampling and settling waits).
#include "capture/elements/AccessibilitySwitches.h"
#include "capture/targeting/AimCache.h"
#include "capture/targeting/AimFollowUp.h"
#include "capture/targeting/AimReader.h"
#include "capture/media/MediaSliders.h"
#include "capture/parser/ParserRoleRules.h"
#include "capture/targeting/PlayerReveal.h"
#include "capture/targeting/PointObserver.h"
#include "capture/elements/PointerNudge.h"
#include "capture/media/SliderMemory.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimSleeper.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace plim {
namespace {

class NoFollowUp final : public AimFollowUp {
public:
    void followUpAim(Accessibility&, const AXUIElement&, bool, std::function<void()>, Point) override { }
};

class NoNudge final : public PointerNudge {
public:
    bool nudge() override { return false; }
};

// A window of 40 groups of 49 static texts each, 2,000 elements with the window and groups.
QString twoThousandElementDesktop()
{
    QString text
        = QStringLiteral("app pid=100 name=\"Big\" #app\n  AXWindow title=\"Big\" frame=0,0,1400,900 #win\n");
    for (int group = 0; group < 40; ++group) {
        const int x = (group % 8) * 170;
        const int y = (group / 8) * 170;
        text += QStringLiteral("    AXGroup frame=%1,%2,160,160\n").arg(x).arg(y);
        for (int item = 0; item < 49; ++item) {
            text += QStringLiteral("      AXStaticText value=\"Item %1 of group %2\" frame=%3,%4,22,22\n")
                        .arg(item)
                        .arg(group)
                        .arg(x + (item % 7) * 23)
                        .arg(y + (item / 7) * 23);
        }
    }
    return text;
}

struct Desktop {
    Desktop()
    {
        platform.accessibility().load(twoThousandElementDesktop());
        platform.workspace().setFrontmost(100);
    }

    sim::SimPlatform platform;
    sim::SimSleeper sleeper { platform.clock() };
    ParserRoleRules roleRules;
    NoFollowUp followUp;
    NoNudge nudge;
    AccessibilitySwitches switches { platform.accessibility(), platform.workspace(), platform.scheduler() };
    AimCache cache { platform.scheduler() };
    SliderMemory memory { platform.scheduler() };
    MediaSliders sliders { MediaSliders::Facilities {
        platform.accessibility(), platform.workspace(), platform.clock(), sleeper, memory } };
    PlayerReveal reveal { PlayerReveal::Facilities { platform.accessibility(), platform.workspace(),
        platform.screens(), platform.eventSystem(), platform.clock(), sleeper, nudge, roleRules } };
    AimReader reader { AimReader::Facilities { platform.accessibility(), platform.workspace(),
        platform.screens(), platform.clock(), switches, roleRules, cache, memory, followUp } };
    PointObserver observer { PointObserver::Facilities { platform.accessibility(), platform.workspace(),
        platform.screens(), platform.clock(), sleeper, switches, roleRules, cache, sliders, memory, reveal,
        [](const QUrl&) { return false; }, [](const AXObservation&) { return true; } } };
};

// Screen points (the first screen is 900 pt high) over two static texts of different groups.
constexpr Point first { 5, 900 - 5 };
constexpr Point second { 700 + 5, 900 - 345 };

void aimReadCacheHit(benchmark::State& state)
{
    Desktop desktop;
    desktop.reader.aimRead(first, std::nullopt, nullptr);
    const double start = desktop.platform.clock().uptime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.reader.aimRead(first, std::nullopt, nullptr));
    }
    state.counters["virtualSeconds"]
        = benchmark::Counter(desktop.platform.clock().uptime() - start, benchmark::Counter::kAvgIterations);
}
BENCHMARK(aimReadCacheHit);

void aimReadCacheMiss(benchmark::State& state)
{
    Desktop desktop;
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.reader.aimRead(flip ? first : second, std::nullopt, nullptr));
        flip = !flip;
    }
}
BENCHMARK(aimReadCacheMiss);

void fullObservation(benchmark::State& state)
{
    Desktop desktop;
    desktop.observer.observe(first, std::nullopt, false, 0.25f); // the switch-on waits happen once
    const double start = desktop.platform.clock().uptime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.observer.observe(second, std::nullopt, false, 0.25f));
    }
    state.counters["virtualSeconds"]
        = benchmark::Counter(desktop.platform.clock().uptime() - start, benchmark::Counter::kAvgIterations);
}
BENCHMARK(fullObservation);

void hungApplication(benchmark::State& state)
{
    Desktop desktop;
    desktop.observer.observe(first, std::nullopt, false, 0.25f);
    desktop.platform.accessibility().setHung(100, true);
    const double start = desktop.platform.clock().uptime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.reader.aimRead(second, std::nullopt, nullptr));
    }
    state.counters["virtualSeconds"]
        = benchmark::Counter(desktop.platform.clock().uptime() - start, benchmark::Counter::kAvgIterations);
}
BENCHMARK(hungApplication);

void hungApplicationObservation(benchmark::State& state)
{
    Desktop desktop;
    desktop.observer.observe(first, std::nullopt, false, 0.25f);
    desktop.platform.accessibility().setHung(100, true);
    const double start = desktop.platform.clock().uptime();
    for (auto _ : state) {
        benchmark::DoNotOptimize(desktop.observer.observe(second, std::nullopt, false, 0.25f));
    }
    state.counters["virtualSeconds"]
        = benchmark::Counter(desktop.platform.clock().uptime() - start, benchmark::Counter::kAvgIterations);
}
BENCHMARK(hungApplicationObservation);

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
