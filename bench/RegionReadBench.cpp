// The arithmetic of a scrolling region selection: merging reads into the gathered blocks (which
// compares every piece with every block) and reading a snapshot's scroll area; and what a window
// snapshot's own bookkeeping costs over the tree read it makes, on the simulated desktop (whose
// calls cost no time). Run in a Release build.
#include "capture/elements/AccessibilityTargetNodeBudget.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/scrolling/ScrolledBlocks.h"
#include "capture/scrolling/WindowSnapshot.h"
#include "capture/scrolling/WindowSnapshotReader.h"
#include "platform/sim/SimPlatform.h"

#include <benchmark/benchmark.h>

namespace plim {
namespace {

// What a viewport from y 100 to 700 shows of a page of `lines` lines 20 pt apart, scrolled by
// `shift`.
std::vector<ScrolledBlocks::Entry> read(int lines, double shift)
{
    std::vector<ScrolledBlocks::Entry> entries;
    for (int line = 0; line < lines; ++line) {
        const double top = 100 + 20.0 * line - shift;
        if (top >= 100 && top + 16 <= 700) {
            entries.push_back({ QStringLiteral("Line %1").arg(line), Rect(20, top, 400, 16) });
        }
    }
    return entries;
}

// A selection scrolled through a page in steps of 45 pt, settled reads.
void mergeScrollingReads(benchmark::State& state)
{
    const int lines = int(state.range(0));
    std::vector<std::vector<ScrolledBlocks::Entry>> reads;
    for (double shift = 0; shift + 600 < 20.0 * lines; shift += 45) {
        reads.push_back(read(lines, shift));
    }
    for (auto _ : state) {
        ScrolledBlocks blocks;
        double shift = 0;
        for (const auto& entries : reads) {
            blocks.merge(entries, true, shift);
            shift += 45;
        }
        benchmark::DoNotOptimize(blocks.text(std::nullopt, shift));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(reads.size()));
}
BENCHMARK(mergeScrollingReads)->Arg(200)->Arg(1000);

void scrollAreaEntries(benchmark::State& state)
{
    WindowSnapshot snapshot;
    snapshot.windowFrame = Rect(0, 0, 800, 600);
    snapshot.clip = snapshot.windowFrame;
    snapshot.wide = true;
    AXTreeNode area;
    area.role = QStringLiteral("AXWebArea");
    area.frame = Rect(0, 0, 800, 600);
    for (int i = 0; i < int(state.range(0)); ++i) {
        AXTreeNode text;
        text.role = QStringLiteral("AXStaticText");
        text.value = QStringLiteral("Paragraph number %1 of the page").arg(i);
        text.frame = Rect(20, 40.0 * i, 400, 16);
        area.children.push_back(std::move(text));
    }
    snapshot.root = std::move(area);
    for (auto _ : state) {
        benchmark::DoNotOptimize(snapshot.scrollAreaEntries({ 100, 100 }));
    }
}
BENCHMARK(scrollAreaEntries)->Arg(500)->Arg(2000);

// A window of `count` paragraphs on the simulated desktop.
QString windowOf(int count)
{
    QString description = QStringLiteral("app pid=100 name=\"Reader\"\n  AXWindow frame=0,0,800,600 #window\n");
    for (int i = 0; i < count; ++i) {
        description += QStringLiteral("    AXStaticText value=\"Paragraph number %1 of the page\" frame=20,%2,400,16\n")
                           .arg(i)
                           .arg(i % 30 * 20);
    }
    return description;
}

// A window snapshot, which counts the calls that ran out of time, against its floor: the same tree
// read without that count.
void windowSnapshotRead(benchmark::State& state)
{
    sim::SimPlatform platform;
    platform.accessibility().load(windowOf(int(state.range(0))));
    const AXUIElement window = platform.accessibility().element(QStringLiteral("window"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(AccessibilityTarget::snapshotWindow(platform.accessibility(), platform.clock(),
            nullptr, window, Rect(0, 0, 800, 600), std::nullopt, false, 60));
        platform.accessibility().callLog().clear();
    }
}
BENCHMARK(windowSnapshotRead)->Arg(500)->Arg(2000);

void windowTreeReadFloor(benchmark::State& state)
{
    sim::SimPlatform platform;
    platform.accessibility().load(windowOf(int(state.range(0))));
    const AXUIElement window = platform.accessibility().element(QStringLiteral("window"));
    for (auto _ : state) {
        AccessibilityTarget::NodeBudget budget(AccessibilityTarget::snapshotBudget);
        benchmark::DoNotOptimize(AccessibilityTarget::captureTree(platform.accessibility(), platform.clock(), window,
            Rect(0, 0, 800, 600), 0, budget, platform.clock().now().addingSeconds(60), nullptr));
        platform.accessibility().callLog().clear();
    }
}
BENCHMARK(windowTreeReadFloor)->Arg(500)->Arg(2000);

} // namespace
} // namespace plim

BENCHMARK_MAIN();
