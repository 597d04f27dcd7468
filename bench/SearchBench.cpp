// Search latency on realistic histories of 100,000 and 1,000,000 clips (1M only when asked, see
// RealisticHistory::sizes): one common word, one rare word, two-, three- and four-letter prefixes
// (the two letters "ht" alone, which every link matches and where thousands of clips tie in
// rank), three words, and one character. Each through the search service beside its floor on the
// same file in the same run: the bare ranked full-text query for a page (any full-text search
// that ranks every match pays it), and for one character the bare LIKE statement over the same
// window; and the rare word once more beside that floor with the page's summaries read after it.
// Every road ranks every match, short prefixes too: the first floor is what it has to pay.
// PLIM_BENCH_SMOKE=1 runs a few iterations of each on 2,000 clips.
#include "platform/Log.h"
#include "search/FTSQueryBuilder.h"
#include "search/SearchService.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "storage/FullTextRebuild.h"

#include "BenchSmoke.h"
#include "PairedLatency.h"
#include "RealisticHistory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace plim {
namespace {

constexpr int pageSize = 200; // the history window's page

class QuietLog final : public Log {
public:
    void write(LogLevel, const QString&, const QString&) override { }
};

struct OpenedHistory {
    QuietLog log;
    AppDatabase database;
    ClipRepository repository;
    SearchService service;

    explicit OpenedHistory(int clipCount)
        : database(AppDatabase::open(AppPaths(bench::RealisticHistory::dataRoot(clipCount)), log))
        , repository(database)
        , service(repository, FTSQueryBuilder {})
    {
        // A history made by an older version has its full-text table reindexed first, step by
        // step as the program does in the background, without its rests (the steps that empty
        // the old table after the swap included); how long the writer is held by one step tells
        // how long a new copy may wait behind it. FullTextSwapBench measures the swap's end.
        std::vector<double> stepsMs;
        const auto started = std::chrono::steady_clock::now();
        for (bool done = false; !done;) {
            const auto began = std::chrono::steady_clock::now();
            done = database.writer()->write([](DatabaseConnection& db) { return FullTextRebuild::step(db); });
            stepsMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        if (stepsMs.size() > 1) {
            std::sort(stepsMs.begin(), stepsMs.end());
            std::fprintf(stderr,
                "Reindexed the full text of %d clips in %.1f s: %zu steps (of %d clips, or emptying the old "
                "table), %.1f ms median, %.1f ms p95, %.1f ms at most\n",
                clipCount, took.count(), stepsMs.size(), FullTextRebuild::batchSize, stepsMs[stepsMs.size() / 2],
                stepsMs[stepsMs.size() * 95 / 100], stepsMs.back());
        }
    }
};

OpenedHistory& openedHistory(int clipCount)
{
    static std::map<int, std::unique_ptr<OpenedHistory>> opened;
    auto& slot = opened[clipCount];
    if (!slot) {
        slot = std::make_unique<OpenedHistory>(clipCount);
    }
    return *slot;
}

// What users type, by kind.
std::vector<QString> queries(const std::string& kind)
{
    const bench::BenchVocabulary& words = bench::RealisticHistory::vocabulary();
    std::vector<QString> typed;
    if (kind == "oneWord") {
        for (const std::size_t rank : { 20, 60, 105, 130, 400, 1000, 3000 }) {
            typed.push_back(words.word(rank));
        }
    } else if (kind == "rareWord") {
        for (const std::size_t rank : { 9000, 14000, 19000, 24000, 29000 }) {
            typed.push_back(words.word(rank));
        }
    } else if (kind == "ht") {
        typed = { u"ht"_qs };
    } else if (kind == "prefix2") {
        typed = { u"ht"_qs, u"co"_qs, u"re"_qs, u"st"_qs, u"pr"_qs, u"ma"_qs };
    } else if (kind == "prefix3") {
        typed = { u"htt"_qs, u"fun"_qs, u"ser"_qs, u"pro"_qs, u"dat"_qs, u"wor"_qs };
    } else if (kind == "prefix4") {
        typed = { u"http"_qs, u"func"_qs, u"serv"_qs, u"prof"_qs, u"data"_qs, u"work"_qs };
    } else if (kind == "threeWords") {
        for (const auto& [a, b, c] : { std::tuple { 10, 60, 300 }, std::tuple { 105, 110, 128 },
                 std::tuple { 40, 500, 2000 }, std::tuple { 200, 220, 240 } }) {
            typed.push_back(words.word(std::size_t(a)) + u' ' + words.word(std::size_t(b)) + u' '
                + words.word(std::size_t(c)));
        }
    } else {
        typed = { u"a"_qs, u"7"_qs, u"q"_qs, u"é"_qs };
    }
    return typed;
}

// `withPageRows`: the floor also builds the summaries of the clips it ranked first, as any road
// that shows the page must, which tells how much of the search is the page's own rows.
void searchLatency(benchmark::State& state, int clipCount, const std::string& kind, bool withPageRows = false)
{
    OpenedHistory& history = openedHistory(clipCount);
    const std::vector<QString> typed = queries(kind);
    const FTSQueryBuilder builder;
    const bool oneCharacter = kind == "oneCharacter";
    const QString floor = oneCharacter
        ? u"SELECT c.id FROM (SELECT * FROM clips ORDER BY last_copied_at_ms DESC LIMIT ?) c\n"
          "WHERE c.searchable_text LIKE ? ESCAPE '\\' "
          "ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ? OFFSET 0"_qs
        : u"SELECT rowid FROM clip_fts WHERE clip_fts MATCH ? ORDER BY bm25(clip_fts) LIMIT ?"_qs;
    bench::PairedLatency latency;
    std::size_t next = 0;
    for (auto _ : state) {
        const QString& text = typed[next++ % typed.size()];
        const StatementArguments arguments = oneCharacter
            ? StatementArguments { SearchService::likeWindow,
                  u'%' + SearchService::escapeForLike(text) + u'%', pageSize }
            : StatementArguments { *builder.matchExpression(text), pageSize };
        latency.time(
            [&] {
                return history.service
                    .search(
                        { text, std::nullopt, false, pageSize, 0, SearchService::Query::Ordering::relevance })
                    .size();
            },
            [&] {
                return history.database.writer()->read([&](DatabaseConnection& db) {
                    const std::vector<std::int64_t> ids = db.fetchInt64s(floor, arguments);
                    return withPageRows ? ClipRepository::summariesInOrder(db, ids).size() : ids.size();
                });
            });
    }
    latency.report(state);
}

void registerAll(const std::vector<int>& sizes)
{
    for (const int size : sizes) {
        const std::string sizeName = bench::RealisticHistory::sizeName(size).toStdString();
        for (const char* kind :
            { "oneWord", "rareWord", "ht", "prefix2", "prefix3", "prefix4", "threeWords", "oneCharacter" }) {
            benchmark::RegisterBenchmark(("Search/" + sizeName + "/" + kind).c_str(),
                [size = size, kind = std::string(kind)](
                    benchmark::State& state) { searchLatency(state, size, kind); })
                ->Iterations(bench::iterations(size >= 1'000'000 ? 60 : 200))
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("Search/" + sizeName + "/rareWord/withPageRows").c_str(),
            [size = size](benchmark::State& state) { searchLatency(state, size, "rareWord", true); })
            ->Iterations(bench::iterations(size >= 1'000'000 ? 60 : 200))
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    plim::registerAll(plim::bench::RealisticHistory::sizes(argc, argv));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
