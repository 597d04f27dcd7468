// The arithmetic of one autoscroll tick and of one strip measurement, which run every 16 ms and at
// the capture rate on the autoscroll engine's queue: AutoscrollCore::scaledStep against a frame
// that follows the posted steps, and StripScroll::estimateShift over strips of 200, 600 and 1,200
// rows with the engine's search range (half the rows, at most 400).
#include "capture/scrolling/AutoscrollCore.h"
#include "capture/scrolling/StripScroll.h"

#include <benchmark/benchmark.h>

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

} // namespace
} // namespace plim

BENCHMARK_MAIN();
