// The settings file at its worst: 90,000 entries of a type this version does not know (3.6 MB,
// under the 4 MB the store reads), loaded and saved back as a start followed by a change does,
// beside the floor of the bare parse of the same file into one document by the JSON library.
// Each measured start reads the file as it was written, not the one the previous start saved.
// The counters give the file's size, the size saved back and the lines logged.
#include "platform/linux/JsonFileDefaultsStore.h"
#include "platform/sim/RecordingLog.h"

#include "BenchSmoke.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace plim {
namespace {

const int unknownEntries = bench::sized(90'000, 1'000);

QByteArray settingsFile()
{
    QByteArray file = "{\n  \"a.flag\" : {\"type\": \"bool\", \"value\": true}";
    for (int i = 0; i < unknownEntries; ++i) {
        file += ",\n\"k." + QByteArray::number(i) + "\": {\"type\": \"colour\", \"value\": 1}";
    }
    return file + "\n}\n";
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write the settings file");
    }
}

// A start that reads the settings, then one change, which saves them all.
void BM_SettingsLoadAndSave(benchmark::State& state)
{
    const QByteArray original = settingsFile();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    sim::RecordingLog log;
    qint64 saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        write(path, original);
        log.clear();
        state.ResumeTiming();
        JsonFileDefaultsStore store(path, log);
        std::map<QString, DefaultsValue> values = store.load();
        values[QStringLiteral("b.flag")] = true;
        store.save(values);
        state.PauseTiming();
        saved = QFileInfo(path).size();
        state.ResumeTiming();
    }
    state.counters["fileBytes"] = double(original.size());
    state.counters["savedBytes"] = double(saved);
    state.counters["logLines"] = double(log.entries().size());
}
BENCHMARK(BM_SettingsLoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));

// Floor: the same bytes parsed whole into a document.
void BM_SettingsFloorParse(benchmark::State& state)
{
    const QByteArray original = settingsFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(original.constBegin(), original.constEnd()));
    }
    state.counters["fileBytes"] = double(original.size());
}
BENCHMARK(BM_SettingsFloorParse)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(10));

} // namespace
} // namespace plim

BENCHMARK_MAIN();
