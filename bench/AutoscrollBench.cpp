// The arithmetic of one autoscroll tick and of one strip measurement, which run every 16 ms and at
// the capture rate on the autoscroll engine's queue: AutoscrollCore::scaledStep against a frame
// that follows the posted steps, and StripScroll::estimateShift over strips of 200, 600 and 1,200
// rows with the engine's search range (half the rows, at most 400); and the merge of each read of
// a region selection scrolled a long way (ScrolledBlocks::merge), whose cost per read should not
// grow with what was gathered before it.
#include "capture/scrolling/AutoscrollCore.h"
#include "capture/scrolling/ScrolledBlocks.h"
#include "capture/scrolling/StripScroll.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace plim {
namespace {

std::vector<float> stripRows(int count, int top)
{
    std::vector<float> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int y = top; y < top + count; ++y) {
        std::uint32_t state = static_cast<std::uint32_t>(y + 100000);
        state ^= state >> 16;
        state *= 0x85ebca6bu;
        state ^= state >> 13;
        state *= 0xc2b2ae35u;
        state ^= state >> 16;
        rows.push_back(static_cast<float>(state & 0xff));
    }
    return rows;
}

void BM_ScaledStep(benchmark::State& state)
{
    AutoscrollCore core = AutoscrollCore::init(Rect(0, 100, 1000, 600), Rect(100, 400, 300, 20));
    double top = 400;
    for (auto _ : state) {
        const AutoscrollCore::Action action
            = core.scaledStep(14, [&] { return std::optional<Rect>(Rect(100, top, 300, 20)); });
        top -= action.step;
        benchmark::DoNotOptimize(action);
    }
}
BENCHMARK(BM_ScaledStep);

void BM_EstimateShift(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const std::vector<float> previous = stripRows(rows, 0);
    const std::vector<float> next = stripRows(rows, 14);
    const int range = std::min(rows / 2, 400);
    for (auto _ : state) {
        benchmark::DoNotOptimize(StripScroll::estimateShift(previous, next, range, 14, false));
    }
}
BENCHMARK(BM_EstimateShift)->Arg(200)->Arg(600)->Arg(1200);

// A page scrolled down three lines per read: each read shows 45 lines, three of them new;
// range(1) = 1: every fifth line reads "Reply", as under the posts of a thread. The time of one
// of the last reads after `range(0)` reads were gathered, beside its floor: the same read merged
// with nothing gathered before it, which every merge pays for its own pieces. The ratio stays
// flat as the reads grow when a merge does not rescan what was gathered. The blocks held at the
// end.
void BM_LongScrollMerge(benchmark::State& state)
{
    const int reads = static_cast<int>(state.range(0));
    const bool replies = state.range(1) != 0;
    const auto read = [replies](double shift) {
        std::vector<ScrolledBlocks::Entry> entries;
        const int first = static_cast<int>(shift / 20);
        for (int line = std::max(0, first - 1); line < first + 46; ++line) {
            const double top = 100 + 20.0 * line - shift;
            if (top >= 100 && top + 16 <= 1000) {
                entries.push_back({ replies && line % 5 == 4 ? QStringLiteral("Reply") : QStringLiteral("Line %1").arg(line),
                    Rect(20, top, 600, 16) });
            }
        }
        return entries;
    };
    std::vector<std::vector<ScrolledBlocks::Entry>> all;
    for (int i = 0; i < reads; ++i) {
        all.push_back(read(60.0 * i));
    }
    std::size_t blocks = 0;
    double lastReadsSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        ScrolledBlocks gathered;
        for (int i = 0; i < reads; ++i) {
            const bool late = i >= reads - 100;
            const auto began = std::chrono::steady_clock::now();
            gathered.merge(all[std::size_t(i)], i % 2 == 0, 60.0 * i);
            if (late) {
                lastReadsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                ScrolledBlocks alone;
                const auto aloneBegan = std::chrono::steady_clock::now();
                alone.merge(all[std::size_t(i)], i % 2 == 0, 60.0 * i);
                floorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - aloneBegan).count();
                benchmark::DoNotOptimize(alone.blocks.size());
            }
        }
        blocks = gathered.blocks.size();
    }
    // What one of the last hundred reads cost, with everything before it gathered, and alone.
    const double perRead = 1e6 / (100.0 * double(state.iterations()));
    state.counters["last_read_us"] = lastReadsSeconds * perRead;
    state.counters["floor_us"] = floorSeconds * perRead;
    state.counters["ratio"] = floorSeconds > 0 ? lastReadsSeconds / floorSeconds : 0;
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_LongScrollMerge)
    ->ArgsProduct({ { 250, 1000, 4000 }, { 0, 1 } })
    ->ArgNames({ "reads", "replies" })
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plim

BENCHMARK_MAIN();
