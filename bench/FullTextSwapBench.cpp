// The end of a full-text rebuild (FullTextRebuild) on a copy of a realistic history of 50,000
// clips, the most the retention keeps, and of 1,000,000 when asked (see RealisticHistory::sizes):
// how long the writer is held by the swap and by each step that empties the old table after it,
// with the program's rest between steps, and what a clip stored meanwhile (one every 5 ms) waits
// to be written. Beside them stands the floor of the same run: the same insert on the same file
// once the rebuild is done and nothing else writes. The copying steps before the swap are
// measured by SearchBench; they run here in large batches, not timed, up to the last few.
// FullTextSwap/<size>/dropWhole drops the old table in one transaction instead, as a reference.
// PLIM_BENCH_SMOKE=1 runs on 2,000 clips.
#include "model/NewClip.h"
#include "platform/Log.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "storage/FullTextRebuild.h"

#include "BenchSmoke.h"
#include "RealisticHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plim {
namespace {

using Clock = std::chrono::steady_clock;

class SilentLog final : public Log {
public:
    void write(LogLevel, const QString&, const QString&) override { }
};

double millisecondsSince(Clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

double quantileOf(std::vector<double> samples, double at)
{
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(at * double(samples.size())))];
}

// A text clip as a copy in a browser makes one.
NewClip storedClip(int n)
{
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.copiedAt = Date { 1'900'000'000.0 + n };
    clip.contentHash = QStringLiteral("swap%1").arg(n, 60, 16, QLatin1Char('0'));
    clip.sourceBundle = QStringLiteral("org.example.browser");
    clip.sourceTitle = QStringLiteral("Release notes %1 - Example").arg(n);
    clip.textContent = QStringLiteral("Copied while the index was rebuilt, number %1: the service answers "
                                      "every request within its budget once the cache is warm.")
                           .arg(n);
    return clip;
}

// Stores a clip every 5 ms on a thread of its own, timing each insert from its call to its
// commit, which includes any wait for the writer.
class SteadyCopies {
public:
    SteadyCopies(const ClipRepository& repository, int firstNumber)
        : m_thread([this, &repository, firstNumber] {
            for (int n = firstNumber; !m_stop.load(); ++n) {
                const auto began = Clock::now();
                repository.insert(storedClip(n));
                const double took = millisecondsSince(began);
                {
                    const std::lock_guard lock(m_mutex);
                    m_waits.push_back(took);
                    if (took > m_longest) {
                        m_longest = took;
                        m_longestBegan = began;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~SteadyCopies() { stop(); }
    SteadyCopies(const SteadyCopies&) = delete;
    SteadyCopies& operator=(const SteadyCopies&) = delete;

    std::vector<double> stop()
    {
        m_stop.store(true);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        const std::lock_guard lock(m_mutex);
        return m_waits;
    }
    // When the longest insert began.
    Clock::time_point longestBegan()
    {
        const std::lock_guard lock(m_mutex);
        return m_longestBegan;
    }

private:
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::vector<double> m_waits;
    double m_longest = 0;
    Clock::time_point m_longestBegan;
    std::thread m_thread;
};

// A copy of the realistic history's file in a folder of its own, opened: the rebuild changes it.
struct CopiedHistory {
    QTemporaryDir folder { QDir::tempPath() + u"/plim-swap-XXXXXX"_qs };
    SilentLog log;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<ClipRepository> repository;

    explicit CopiedHistory(int clipCount)
    {
        const QString source = bench::RealisticHistory::dataRoot(clipCount) + u"/plim.sqlite"_qs;
        for (const QString& suffix : { u""_qs, u"-wal"_qs }) {
            if (QFile::exists(source + suffix) && !QFile::copy(source + suffix, folder.filePath(u"plim.sqlite"_qs + suffix))) {
                throw std::runtime_error("cannot copy the history to " + folder.path().toStdString());
            }
        }
        database = std::make_unique<AppDatabase>(AppDatabase::open(AppPaths(folder.path()), log));
        repository = std::make_unique<ClipRepository>(*database);
    }
};

std::int64_t clipsLeftToCopy(DatabaseConnection& db)
{
    const std::optional<std::int64_t> mark = db.fetchOneInt64(u"SELECT copied_through FROM clip_fts_rebuild"_qs);
    return db.fetchOneInt64(u"SELECT COUNT(*) FROM clips WHERE id > ?"_qs, { mark.value_or(0) }).value_or(0);
}

// Brings the copy to a few batches before the swap, in large steps.
void copyAllButTheLast(DatabaseWriter& writer)
{
    if (!writer.read([](DatabaseConnection& db) { return FullTextRebuild::isPending(db); })) {
        // A history made by this version: rebuild it with the options it has, which makes an
        // old table of the same size.
        writer.write([](DatabaseConnection& db) { FullTextRebuild::begin(db, u"prefix='2 3 4'"_qs); });
    }
    for (;;) {
        const std::int64_t left = writer.read([](DatabaseConnection& db) { return clipsLeftToCopy(db); });
        if (left <= 2 * FullTextRebuild::batchSize) {
            return;
        }
        writer.write([&](DatabaseConnection& db) {
            FullTextRebuild::step(db, int(std::min<std::int64_t>(50'000, left - FullTextRebuild::batchSize)));
        });
    }
}

// Times a write from the moment it has the writer to its commit; `began` is that moment.
template <typename Body> double heldFor(DatabaseWriter& writer, Clock::time_point& began, Body&& body)
{
    writer.write([&](DatabaseConnection& db) {
        began = Clock::now();
        body(db);
    });
    return millisecondsSince(began);
}

void swapAndEmpty(benchmark::State& state, int clipCount, bool dropWhole)
{
    for (auto _ : state) {
        state.PauseTiming();
        CopiedHistory history(clipCount);
        DatabaseWriter& writer = *history.database->writer();
        copyAllButTheLast(writer);
        state.ResumeTiming();

        SteadyCopies copies(*history.repository, 0);
        std::vector<double> copySteps;
        std::vector<double> emptySteps;
        double swap = 0;
        Clock::time_point swapped = Clock::now();
        Clock::time_point longestStepBegan = swapped;
        double longestStep = 0;
        for (bool done = false; !done;) {
            const bool wasCopying = writer.read([](DatabaseConnection& db) { return FullTextRebuild::isCopying(db); });
            Clock::time_point began;
            const double held = !wasCopying && dropWhole
                ? heldFor(writer, began, [](DatabaseConnection& db) { db.execute(u"DROP TABLE clip_fts_retired"_qs); })
                : heldFor(writer, began, [&](DatabaseConnection& db) { done = FullTextRebuild::step(db); });
            if (held > longestStep) {
                longestStep = held;
                longestStepBegan = began;
            }
            if (!wasCopying && dropWhole) {
                emptySteps.push_back(held);
                break;
            }
            if (!wasCopying) {
                emptySteps.push_back(held);
            } else if (writer.read([](DatabaseConnection& db) { return FullTextRebuild::isCopying(db); })) {
                copySteps.push_back(held);
            } else {
                swap = held;
                swapped = Clock::now();
            }
            std::this_thread::sleep_for(FullTextRebuild::pause);
        }
        const double emptyingSeconds = millisecondsSince(swapped) / 1000;
        const std::vector<double> during = copies.stop();
        const auto secondsAfterSwap = [&](Clock::time_point at) {
            return std::chrono::duration<double>(at - swapped).count();
        };

        // The floor: the same inserts, on the same file, with nothing else writing.
        SteadyCopies alone(*history.repository, 10'000'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(bench::sized(2'000, 200)));
        const std::vector<double> floor = alone.stop();
        state.PauseTiming();
        if (writer.read([](DatabaseConnection& db) { return FullTextRebuild::isPending(db); })) {
            state.SkipWithError("the rebuild did not finish");
        }
        state.ResumeTiming();

        const double longest = std::max({ swap, quantileOf(emptySteps, 1.0), quantileOf(copySteps, 1.0) });
        const double floorMedian = quantileOf(floor, 0.5);
        const double floorP95 = quantileOf(floor, 0.95);
        state.counters["swap_ms"] = swap;
        state.counters["empty_steps"] = double(emptySteps.size());
        state.counters["empty_step_median_ms"] = quantileOf(emptySteps, 0.5);
        state.counters["empty_step_p95_ms"] = quantileOf(emptySteps, 0.95);
        state.counters["empty_step_max_ms"] = quantileOf(emptySteps, 1.0);
        state.counters["emptying_s"] = emptyingSeconds;
        state.counters["longest_hold_ms"] = longest;
        state.counters["insert_during_median_ms"] = quantileOf(during, 0.5);
        state.counters["insert_during_p95_ms"] = quantileOf(during, 0.95);
        state.counters["insert_during_max_ms"] = quantileOf(during, 1.0);
        state.counters["floor_insert_median_ms"] = floorMedian;
        state.counters["floor_insert_p95_ms"] = floorP95;
        state.counters["ratio_longest_hold_to_floor_median"] = floorMedian > 0 ? longest / floorMedian : 0;
        state.counters["ratio_insert_max_to_floor_median"]
            = floorMedian > 0 ? quantileOf(during, 1.0) / floorMedian : 0;
        state.counters["ratio_insert_p95_to_floor_p95"] = floorP95 > 0 ? quantileOf(during, 0.95) / floorP95 : 0;
        std::fprintf(stderr,
            "%d clips%s: swap %.1f ms, %zu steps emptying the old table (%.1f ms median, %.1f ms p95, %.1f ms at "
            "most) over %.1f s; %zu copies meanwhile waited %.2f ms median, %.2f ms p95, %.1f ms at most; "
            "alone %.2f ms median, %.2f ms p95. The longest wait began %.2f s after the swap, the longest "
            "step (%.1f ms) %.2f s after it\n",
            clipCount, dropWhole ? " (dropped whole)" : "", swap, emptySteps.size(), quantileOf(emptySteps, 0.5),
            quantileOf(emptySteps, 0.95), quantileOf(emptySteps, 1.0), emptyingSeconds, during.size(),
            quantileOf(during, 0.5), quantileOf(during, 0.95), quantileOf(during, 1.0), floorMedian, floorP95,
            secondsAfterSwap(copies.longestBegan()), longestStep, secondsAfterSwap(longestStepBegan));
        state.PauseTiming();
        history.repository.reset();
        history.database.reset();
        state.ResumeTiming();
    }
}

void registerAll(const std::vector<int>& sizes)
{
    for (const int size : sizes) {
        const std::string sizeName = bench::RealisticHistory::sizeName(size).toStdString();
        for (const bool dropWhole : { false, true }) {
            benchmark::RegisterBenchmark(("FullTextSwap/" + sizeName + (dropWhole ? "/dropWhole" : "")).c_str(),
                [size = size, dropWhole](benchmark::State& state) { swapAndEmpty(state, size, dropWhole); })
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
        }
    }
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    plim::registerAll(plim::bench::RealisticHistory::sizes(argc, argv, 50'000));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
