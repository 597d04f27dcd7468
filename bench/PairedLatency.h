#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace plim::bench {

// Times one road of the program beside its floor (the bare SQL that any road to the same rows
// pays), one call of each per benchmark iteration, taking turns at going first so neither gets
// the warmer cache. Reports the median and 95th percentile of each and their ratios as counters:
// plim_median_ms, floor_median_ms, ratio_median, and the same for p95.
class PairedLatency {
public:
    template <typename Plim, typename Floor> void time(Plim&& plim, Floor&& floor)
    {
        const bool plimFirst = m_plim.size() % 2 == 0;
        if (plimFirst) {
            m_plim.push_back(timed(plim, m_plimRows));
            m_floor.push_back(timed(floor, m_floorRows));
        } else {
            m_floor.push_back(timed(floor, m_floorRows));
            m_plim.push_back(timed(plim, m_plimRows));
        }
    }

    // A second floor, where one road has two (the bare statement of every match and the bare
    // statement of the rows the program really reads): timed once per iteration after the pair,
    // and reported as <name>_median_ms and <name>_p95_ms with the program's ratios to it.
    template <typename Floor> void timeSecondFloor(Floor&& floor)
    {
        m_secondFloor.push_back(timed(floor, m_secondFloorRows));
    }

    void report(benchmark::State& state, const std::string& secondFloorName = "second_floor")
    {
        if (m_plim.empty()) {
            return;
        }
        const double plimMedian = quantile(m_plim, 0.5);
        const double floorMedian = quantile(m_floor, 0.5);
        const double plimP95 = quantile(m_plim, 0.95);
        const double floorP95 = quantile(m_floor, 0.95);
        state.counters["plim_median_ms"] = plimMedian;
        state.counters["floor_median_ms"] = floorMedian;
        state.counters["ratio_median"] = floorMedian > 0 ? plimMedian / floorMedian : 0;
        state.counters["plim_p95_ms"] = plimP95;
        state.counters["floor_p95_ms"] = floorP95;
        state.counters["ratio_p95"] = floorP95 > 0 ? plimP95 / floorP95 : 0;
        state.counters["rows"] = double(m_plimRows) / double(m_plim.size());
        if (m_plimRows != m_floorRows) {
            // The floor must fetch what the program shows, or the ratio says nothing.
            state.counters["floor_rows"] = double(m_floorRows) / double(m_floor.size());
        }
        if (!m_secondFloor.empty()) {
            const double secondMedian = quantile(m_secondFloor, 0.5);
            const double secondP95 = quantile(m_secondFloor, 0.95);
            state.counters[secondFloorName + "_median_ms"] = secondMedian;
            state.counters[secondFloorName + "_p95_ms"] = secondP95;
            state.counters["ratio_median_to_" + secondFloorName] = secondMedian > 0 ? plimMedian / secondMedian : 0;
            state.counters["ratio_p95_to_" + secondFloorName] = secondP95 > 0 ? plimP95 / secondP95 : 0;
        }
    }

private:
    template <typename Road> static double timed(Road& road, std::size_t& rows)
    {
        const auto began = std::chrono::steady_clock::now();
        rows += road();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    }

    static double quantile(std::vector<double> samples, double at)
    {
        std::sort(samples.begin(), samples.end());
        return samples[std::min(samples.size() - 1, std::size_t(at * double(samples.size())))];
    }

    std::vector<double> m_plim;
    std::vector<double> m_floor;
    std::vector<double> m_secondFloor;
    std::size_t m_plimRows = 0;
    std::size_t m_floorRows = 0;
    std::size_t m_secondFloorRows = 0;
};

} // namespace plim::bench
