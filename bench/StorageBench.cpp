// The history store at the size the retention policy allows and beyond: storing 100,000 clips and
// pruning half of them; and the history list's pages (first, next, deep) with and without a kind
// filter on realistic histories of 100,000 and 1,000,000 clips, each beside the bare SQL of the
// same page: the one statement that selects, orders and limits it, its rows fetched as they are.
#include "model/NewClip.h"
#include "platform/sim/RecordingLog.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"

#include "BenchSmoke.h"
#include "PairedLatency.h"
#include "RealisticHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace plim {
namespace {

// 100,000 clips; two thousand in a smoke pass.
const int clipCount = bench::sized(100'000, 2'000);
constexpr double start = 1'700'000'000;

// Every fifth clip is a picture with an original and a thumbnail; the rest are texts of a
// sentence or two. Copy times one second apart, in the order stored.
NewClip benchClip(int i)
{
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.copiedAt = Date { start + i };
    clip.contentHash = QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0'));
    clip.sourceBundle = QStringLiteral("org.example.app%1").arg(i % 7);
    clip.sourceTitle = QStringLiteral("Window %1").arg(i % 50);
    if (i % 5 == 0) {
        clip.kind = ClipKind::image;
        clip.ocrStatus = OCRStatus::pending;
        const QString hash = clip.contentHash;
        NewClipAsset original;
        original.role = ClipAsset::Role::original;
        original.mimeType = QStringLiteral("image/png");
        original.relativePath = QStringLiteral("media/originals/%1/%2.png").arg(hash.left(2), hash);
        original.contentHash = hash;
        original.byteSize = 250'000;
        original.pixelWidth = 1440;
        original.pixelHeight = 900;
        NewClipAsset thumbnail = original;
        thumbnail.role = ClipAsset::Role::thumbnail;
        thumbnail.mimeType = QStringLiteral("image/jpeg");
        thumbnail.relativePath = QStringLiteral("media/thumbs/%1/%2.jpg").arg(hash.left(2), hash);
        thumbnail.byteSize = 12'000;
        thumbnail.pixelWidth = 320;
        thumbnail.pixelHeight = 200;
        clip.assets = { original, thumbnail };
    } else {
        clip.kind = i % 5 == 1 ? ClipKind::url : ClipKind::text;
        clip.textContent = QStringLiteral("Clip number %1: the quick brown fox jumps over the lazy dog, "
                                          "and then copies this sentence again for good measure.")
                               .arg(i);
    }
    return clip;
}

void fill(const ClipRepository& repository, int count)
{
    for (int i = 0; i < count; ++i) {
        repository.insert(benchClip(i));
    }
}

// One database of 100,000 clips, made once and shared by the reading benchmarks; the pruning
// benchmark copies its file.
struct Filled {
    QTemporaryDir dir;
    sim::RecordingLog log;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<ClipRepository> repository;

    Filled()
    {
        database = std::make_unique<AppDatabase>(AppDatabase::open(AppPaths(dir.filePath(u"Plim"_qs)), log));
        repository = std::make_unique<ClipRepository>(*database);
        fill(*repository, clipCount);
        // Closing folds the write-ahead log into the file, so a copy of the file alone is the
        // whole database.
        repository.reset();
        database.reset();
        if (!QFile::copy(dir.filePath(u"Plim/plim.sqlite"_qs), file())) {
            throw std::runtime_error("cannot keep a copy of the filled database");
        }
        database = std::make_unique<AppDatabase>(AppDatabase::open(AppPaths(dir.filePath(u"Plim"_qs)), log));
        repository = std::make_unique<ClipRepository>(*database);
    }

    QString file() const { return dir.filePath(u"filled.sqlite"_qs); }
};

Filled& filled()
{
    static Filled instance;
    return instance;
}

void BM_StoreClips(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sim::RecordingLog log;
        const AppDatabase database = AppDatabase::open(AppPaths(dir.filePath(u"Plim"_qs)), log);
        const ClipRepository repository(database);
        state.ResumeTiming();
        fill(repository, int(state.range(0)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreClips)->Arg(clipCount)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Prune50k(benchmark::State& state)
{
    const QString source = filled().file();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(u"Plim"_qs));
        if (!QFile::copy(source, dir.filePath(u"Plim/plim.sqlite"_qs))) {
            throw std::runtime_error("cannot copy the filled database");
        }
        sim::RecordingLog log;
        const AppDatabase database = AppDatabase::open(AppPaths(dir.filePath(u"Plim"_qs)), log);
        const ClipRepository repository(database);
        RetentionPolicy policy;
        policy.maxAgeDays = 365'000;
        policy.maxUnpinnedCount = clipCount / 2;
        policy.maxMediaBytes = std::int64_t(1) << 40;
        state.ResumeTiming();
        const ClipRepository::PruneResult result = repository.prune(policy, Date { start + clipCount });
        state.PauseTiming();
        if (result.deletedClipIDs.size() != std::size_t(clipCount / 2)) {
            throw std::runtime_error("the prune deleted another number of clips");
        }
        state.counters["orphans"] = double(result.orphanedAssetPaths.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Prune50k)->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// One realistic history per size, opened once and shared by the page benchmarks.
struct OpenedHistory {
    sim::RecordingLog log;
    AppDatabase database;
    ClipRepository repository;

    explicit OpenedHistory(int clipCount)
        : database(AppDatabase::open(AppPaths(bench::RealisticHistory::dataRoot(clipCount)), log))
        , repository(database)
    {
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

constexpr int pageSize = 200; // the history window's page

void historyPage(benchmark::State& state, int clipCount, std::optional<ClipKind> kind, int offset)
{
    OpenedHistory& history = openedHistory(clipCount);
    // The page's own statement, run bare: its rows fetched, no summary made of them.
    const QString floor = QStringLiteral("SELECT ") + ClipRepository::summaryColumns()
        + (kind ? u" FROM clips c WHERE c.kind = ?"_qs : u" FROM clips c"_qs)
        + u" ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ? OFFSET ?"_qs;
    StatementArguments floorArguments;
    if (kind) {
        floorArguments.emplace_back(toRaw(*kind));
    }
    floorArguments.emplace_back(pageSize);
    floorArguments.emplace_back(offset);
    bench::PairedLatency latency;
    for (auto _ : state) {
        latency.time([&] { return history.repository.summaries(kind, pageSize, offset).size(); },
            [&] {
                return history.database.writer()
                    ->read([&](DatabaseConnection& db) { return db.fetchAll(floor, floorArguments); })
                    .size();
            });
    }
    latency.report(state);
}

void registerPages(const std::vector<int>& sizes)
{
    const std::pair<const char*, std::optional<ClipKind>> filters[] = { { "all", std::nullopt },
        { "text", ClipKind::text }, { "image", ClipKind::image }, { "url", ClipKind::url },
        { "file", ClipKind::file } };
    for (const int size : sizes) {
        const std::string sizeName = bench::RealisticHistory::sizeName(size).toStdString();
        for (const auto& [filterName, kind] : filters) {
            // The first page, the next one, and one from deep in the history (a tenth of it in).
            const std::pair<const char*, int> pages[]
                = { { "first", 0 }, { "next", pageSize }, { "deep", size / (kind ? 50 : 10) } };
            for (const auto& [pageName, offset] : pages) {
                benchmark::RegisterBenchmark(
                    ("HistoryPage/" + sizeName + "/" + filterName + "/" + pageName).c_str(),
                    [size = size, kind = kind, offset = offset](
                        benchmark::State& state) { historyPage(state, size, kind, offset); })
                    ->Iterations(bench::iterations(size >= 1'000'000 ? 60 : offset > pageSize ? 40 : 200))
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    plim::registerPages(plim::bench::RealisticHistory::sizes(argc, argv));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
