// How many of another program's quick copies the clipboard watch records, beside what a bare
// XFixes reader catches of the same copies in the same run (the floor): the copier takes the
// clipboard `copies` times, 50 ms apart, each time with a new text. Plim's side is the program's own
// road, the X11 pasteboard with the pasteboard monitor on the desktop's real backends, counted at
// the monitor's capture; the bare reader asks each owner the X server announces for its text, on
// a connection and a thread of its own, and keeps whatever comes back. Quiet, and beside four busy
// loops, as a parallel build is. Reported: plim_recorded, bare_recorded and ratio_plim_to_bare, of
// 200 copies (40 in the smoke pass).
//
// Each copy Plim misses that the bare reader caught is written to standard error with the skips
// the monitor reported, so a figure under the floor says where the copies went.
#include "clipboard/PasteboardMonitor.h"
#include "platform/linux/LinuxPlatform.h"
#include "security/ExcludedApps.h"

#include "BareClipboardReader.h"
#include "BenchSmoke.h"
#include "desktop/BusyCores.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace plim {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the main loop until `done` holds or `milliseconds` pass; whether it holds.
bool runUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() >= deadline) {
            loop.quit();
        }
    });
    check.start(20);
    if (!done()) {
        loop.exec();
    }
    return done();
}

int run = 0;

void clipboardWatch(benchmark::State& state)
{
    const int copies = bench::sized(200, 40);
    const auto busyLoops = unsigned(state.range(0));
    QTemporaryDir config;
    LinuxPlatform desktop(LinuxPlatform::Options { config.path(), LogLevel::error });
    const Platform& platform = desktop.platform();
    if (!platform.pasteboard.readsChanges()) {
        state.SkipWithError("the pasteboard does not follow the clipboard (no XFixes)");
        return;
    }
    ExcludedApps excludedApps(platform.defaults);
    PasteboardMonitor monitor(platform.pasteboard, excludedApps, platform.workspace, platform.scheduler,
        platform.clock, platform.log, 0.4);
    std::set<std::string> recorded;
    monitor.setOnCapture([&](const PasteboardSnapshot& snapshot) {
        for (const PasteboardSnapshot::Item& item : snapshot.items) {
            const auto text = item.data.constFind(QStringLiteral("public.utf8-plain-text"));
            if (text != item.data.cend()) {
                recorded.insert(text->toStdString());
            }
        }
    });
    std::map<PasteboardMonitor::SkipReason, int> skips;
    monitor.setOnSkip([&](PasteboardMonitor::SkipReason reason) { ++skips[reason]; });
    monitor.start();

    for (auto _ : state) {
        const std::string prefix = std::string("watched copy ").append(std::to_string(++run)).append("-");
        bench::BareClipboardReader bare;
        if (!bare.isReading()) {
            state.SkipWithError("no bare XFixes reader could be made");
            return;
        }
        {
            std::optional<desktop::BusyCores> busy;
            if (busyLoops > 0) {
                busy.emplace(busyLoops);
            }
            QProcess copier;
            copier.start(QStringLiteral(PLIM_CLIPBOARD_COPIER),
                { QString::number(copies), QStringLiteral("50"), QString::fromStdString(prefix),
                    QStringLiteral("1000") });
            if (!copier.waitForStarted(10'000)) {
                state.SkipWithError("the copier did not start");
                return;
            }
            runUntil([&] { return copier.state() == QProcess::NotRunning; }, copies * 50 + 30'000);
            if (copier.state() != QProcess::NotRunning || copier.exitCode() != 0) {
                state.SkipWithError("the copier did not finish");
                return;
            }
            // The last copies still on their way, under the same load.
            runUntil([&] { return bench::copiesAmong(recorded, prefix, copies).size() >= bench::copiesAmong(bare.texts(), prefix, copies).size(); },
                3000);
        }
        const std::set<int> ours = bench::copiesAmong(recorded, prefix, copies);
        const std::set<int> floor = bench::copiesAmong(bare.texts(), prefix, copies);
        std::string missed;
        for (const int n : floor) {
            if (!ours.contains(n)) {
                missed.append(" ").append(std::to_string(n));
            }
        }
        if (!missed.empty()) {
            std::string reasons;
            for (const auto& [reason, count] : skips) {
                reasons.append(" ").append(toRaw(reason).toStdString()).append("=").append(std::to_string(count));
            }
            std::fprintf(stderr, "ClipboardWatchBench: busy_loops=%u: missed what the bare reader caught:%s; skips:%s\n",
                busyLoops, missed.c_str(), reasons.empty() ? " none" : reasons.c_str());
        }
        state.counters["copies"] = copies;
        state.counters["plim_recorded"] = double(ours.size());
        state.counters["bare_recorded"] = double(floor.size());
        state.counters["ratio_plim_to_bare"] = floor.empty() ? 0 : double(ours.size()) / double(floor.size());
        state.counters["limit_ratio_plim_to_bare_min"] = 0.95;
    }
    monitor.stop();
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::RegisterBenchmark("ClipboardWatch/plimBesideBareReader", plim::clipboardWatch)
        ->ArgName("busy_loops")
        ->Arg(0)
        ->Arg(4)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
