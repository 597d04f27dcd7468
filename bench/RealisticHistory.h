#pragma once

#include "BenchVocabulary.h"

#include <QString>

#include <vector>

namespace plim::bench {

// A history database as a long-time user has one: mixed prose, code, links, pictures with
// recognised text, file copies and captures with context, 20 bytes to 4 KB each, copied over
// months with some clips copied again later and a few pinned. Made once per size in the run's
// work folder; the file is opened through AppDatabase, which brings it to the current schema.
class RealisticHistory {
public:
    // Raise when what is generated changes: older files are then left alone and made anew.
    static constexpr int generatorVersion = 1;
    static constexpr double firstCopy = 1'600'000'000; // seconds since 1970

    // The data root holding "plim.sqlite" with `clipCount` clips, made when missing.
    static QString dataRoot(int clipCount);

    // Where a run keeps its histories and whatever else it derives from them: a temporary folder
    // removed when the program ends, or $PLIM_BENCH_HISTORY_DIR, kept so later runs start at once
    // (keyed by size and by the version of this generator; scripts/bench keeps it in the build).
    static QString workFolder();

    // The words the texts were drawn from, by rank.
    static const BenchVocabulary& vocabulary();

    // The history sizes a run measures: `measured` by default (2,000 in the smoke pass);
    // PLIM_BENCH_HISTORY lists others ("100k,1M"), and a --benchmark_filter naming "1M" adds
    // 1,000,000, so the default run stays short.
    static std::vector<int> sizes(int argc, char** argv, int measured = 100'000);

    // "100k", "1M": the size as benchmark names spell it.
    static QString sizeName(int clipCount);
};

} // namespace plim::bench
