#pragma once

#include <algorithm>
#include <cstdlib>

namespace plim::bench {

// CI's smoke pass (PLIM_BENCH_SMOKE set) only checks that every benchmark builds and runs, in
// seconds: it asks for small data and a couple of rounds where a measuring run asks for many.
inline bool smokeRun()
{
    static const bool smoke = std::getenv("PLIM_BENCH_SMOKE") != nullptr;
    return smoke;
}

// The rounds of a benchmark that fixes its own: `measured` normally, at most two in a smoke pass.
inline int rounds(int measured) { return smokeRun() ? std::min(measured, 2) : measured; }

// A size of data: `measured` normally, `smoke` in a smoke pass.
inline int sized(int measured, int smoke) { return smokeRun() ? smoke : measured; }

} // namespace plim::bench
