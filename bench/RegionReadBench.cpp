// The arithmetic of a scrolling region selection: merging reads into the gathered blocks (which
// compares every piece with every block) and reading a snapshot's scroll area. Run in a Release
// build.
#include "capture/scrolling/ScrolledBlocks.h"
#include "capture/scrolling/WindowSnapshot.h"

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

} // namespace
} // namespace plim

BENCHMARK_MAIN();
