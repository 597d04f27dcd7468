#pragma once

#include <QtGlobal>

#include <algorithm>

namespace plim::bench {

// CI's smoke pass (PLIM_BENCH_SMOKE=1): every benchmark runs once on small data with few
// iterations, to show that it builds and runs, in seconds; its figures mean nothing.
inline bool isSmokeRun()
{
    return qEnvironmentVariableIntValue("PLIM_BENCH_SMOKE") == 1;
}

// The iterations a measuring run makes, or one in the smoke pass.
inline int iterations(int measuring)
{
    return isSmokeRun() ? std::min(measuring, 1) : measuring;
}

// A size of data: `measuring` in a measuring run, `smoke` in the smoke pass.
inline int sized(int measuring, int smoke)
{
    return isSmokeRun() ? smoke : measuring;
}

} // namespace plim::bench
