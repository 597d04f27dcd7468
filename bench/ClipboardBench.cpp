// From a clipboard change to a stored clip: another program copies, the pasteboard monitor's next
// poll reads the change, and the clip ingestor decodes it, stores the picture with its thumbnail
// and inserts the clip into a history database on disk. Per text, and per 4-megapixel picture.
#include "clipboard/ClipIngestor.h"
#include "clipboard/PasteboardMonitor.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimPlatform.h"
#include "security/ExcludedApps.h"
#include "storage/AppDatabase.h"
#include "storage/AssetStore.h"
#include "storage/ClipRepository.h"

#include "BenchSmoke.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace plim {
namespace {

// The whole road of one copy, on the simulated desktop and a real database and media folder.
class CopyRoad {
public:
    CopyRoad()
        : m_paths(m_dir.path() + QStringLiteral("/Plim"))
        , m_database(AppDatabase::open(m_paths, m_platform.log()))
        , m_repository(m_database)
        , m_assets(m_paths, m_platform.clock())
        , m_excludedApps(m_platform.defaults())
        , m_monitor(m_pasteboard, m_excludedApps, m_platform.workspace(), m_platform.scheduler(),
              m_platform.clock(), m_platform.log(), 0.4)
        , m_ingestor(
              m_platform.scheduler(), m_platform.log(), m_repository, m_assets, RepresentationDecoder())
    {
        m_monitor.setOnCapture([this](const PasteboardSnapshot& snapshot) {
            m_ingestor.ingest(snapshot, std::nullopt, [this](const ClipIngestor::Outcome& outcome) {
                m_stored = outcome.kind == ClipIngestor::Outcome::Kind::stored && outcome.isNew;
            });
        });
        m_monitor.start();
    }

    // Runs one copy through to the stored clip; false when it was not stored as a new clip.
    bool copy(const sim::SimPasteboard::Item& item)
    {
        m_stored = false;
        m_pasteboard.setClipboard({ item });
        m_platform.scheduler().advance(m_platform.scheduler().secondsUntilNextTask().value_or(0.4));
        m_platform.scheduler().runUntilIdle();
        return m_stored;
    }

private:
    QTemporaryDir m_dir;
    sim::SimPlatform m_platform;
    sim::SimPasteboard m_pasteboard;
    AppPaths m_paths;
    AppDatabase m_database;
    ClipRepository m_repository;
    AssetStore m_assets;
    ExcludedApps m_excludedApps;
    PasteboardMonitor m_monitor;
    ClipIngestor m_ingestor;
    bool m_stored = false;
};

void BM_CopyTextToStoredClip(benchmark::State& state)
{
    CopyRoad road;
    int n = 0;
    for (auto _ : state) {
        const QString text
            = QStringLiteral("Copied sentence number %1: the quick brown fox jumps over the lazy "
                             "dog while someone keeps a history of the clipboard.")
                  .arg(++n);
        if (!road.copy(
                sim::SimPasteboard::Item {}.with(QStringLiteral("public.utf8-plain-text"), text.toUtf8()))) {
            state.SkipWithError("text was not stored");
            break;
        }
    }
}

// A 2048 × 2048 picture (4.2 megapixels) between a screenshot and a photograph: a third of it
// noisy detail, the rest smooth; a different one per copy so that none is absorbed by an
// earlier clip.
QByteArray screenshotPNG(int n)
{
    QImage image(2048, 2048, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int band = ((x / 64) + (y / 48)) % 3;
            const unsigned noise = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u) ^ unsigned(n);
            line[x] = band == 0 ? qRgb(noise & 0xff, (noise >> 8) & 0xff, (noise >> 16) & 0xff)
                                : qRgb((x / 8 + n) & 0xff, (y / 8) & 0xff, 200);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

void BM_CopyPictureToStoredClip(benchmark::State& state)
{
    CopyRoad road;
    int n = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray png = screenshotPNG(++n);
        bytes += png.size();
        state.ResumeTiming();
        if (!road.copy(sim::SimPasteboard::Item {}.with(QStringLiteral("public.png"), png))) {
            state.SkipWithError("picture was not stored");
            break;
        }
    }
    state.counters["pngBytes"] = benchmark::Counter(double(bytes) / double(std::max(n, 1)));
}

} // namespace
} // namespace plim

BENCHMARK(plim::BM_CopyTextToStoredClip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(plim::BM_CopyPictureToStoredClip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(plim::bench::iterations(20));

// Image plug-ins and Qt's per-application state want an application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
