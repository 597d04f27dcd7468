// The history window on realistic histories of 50,000 clips (the most the retention keeps) and
// 1,000,000 (when asked, see RealisticHistory::sizes), each figure beside its floor from the same
// run:
//   show    — the Show History shortcut to the window's first page painted (the panel built once
//             before, as the menu bar warms it up), beside the bare SQL of that page;
//   typing  — a typed character to the list painted with its results, from the moment the
//             search wait ends (the 80 ms pause that gathers keys is not counted), beside the bare
//             full-text (or, for one character, LIKE) query of the same page; and where its time
//             goes: the search alone (search_…), the search with the results through the view
//             model into the list's rows (settled_…), and the painting (paint_…);
//   (show and typing also give the processor time of this thread for each, plim_cpu_… beside
//   floor_cpu_…: all of the window's work runs on it, and a loaded machine stretches the
//   wall-clock figures, not these);
//   scroll  — one 30-pixel step down a loaded page of 200 rows repainted, to the page's end; the
//             floor is the 16.7 ms a frame has at 60 Hz (no SQL runs while scrolling);
//   select  — choosing the next text (or picture) item in the list to its detail pane complete
//             (the item read in full off the main thread, published and painted), beside the bare
//             SQL of that clip's row and its asset rows; the generated pictures have no files, so
//             a picture's figure holds the pane without the decoding of its thumbnail;
//   select/picture4mp — choosing the next of 20 clips whose originals are real 4-megapixel PNG
//             files (with 512-pixel thumbnails) to its pane complete with the original decoded
//             and shown (each picture chosen once, so read from its file), beside the bare
//             decode of that PNG and its scaling to the pane; (thumb_…) the choice of each of 20
//             other such clips to its pane complete with the stored thumbnail shown and painted
//             (the original still to come), beside the bare decode of that thumbnail's PNG; and
//             (again_…) the first 20 chosen once more, served from the loader's memory;
//   memory  — resident memory with the window open above its size with the history open and the
//             window never built, beside the growth that the bare page query alone causes.
// The program's services run on the simulated platform (its scheduler runs the background
// search inline on this thread, so each figure is the work itself, never a wait), over a private
// copy of the shared generated history, painted offscreen. Run in the Release build. In the smoke
// pass (PLIM_BENCH_SMOKE=1) it runs on 2,000 clips, one iteration each, with one large
// picture of each kind.
#include "app/control/AppEnvironment.h"
#include "app/control/PlatformEffects.h"
#include "app/history/ClipboardPanel.h"
#include "app/history/ClipboardPanelController.h"
#include "app/history/ClipboardView.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/HistoryDetailView.h"
#include "app/history/HistoryListView.h"
#include "app/history/ImagePreview.h"
#include "model/NewClip.h"
#include "storage/AssetStore.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "effects/AccessibilityAnnouncer.h"
#include "effects/QtTextMeasurer.h"
#include "platform/sim/SimPlatform.h"
#include "search/FTSQueryBuilder.h"
#include "search/FakeTextRecognizer.h"
#include "search/SearchService.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "storage/DatabaseConnection.h"
#include "support/TempDataRoot.h"

#include "BenchSmoke.h"
#include "PairedLatency.h"
#include "RealisticHistory.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace plim {
namespace {

constexpr int pageRows = ClipboardViewModel::listLimit + 1; // what a page asks the store for
constexpr double frameBudgetMs = 1000.0 / 60;

class SilentAnnouncer final : public AccessibilityAnnouncer {
public:
    void announce(const QString&, AnnouncementPriority, QWidget&) override { }
};

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A copy of the shared generated history that this benchmark may open as the program does (the
// program's folder is its own), made once per size beside the history it copies.
QString privateHistory(int clipCount)
{
    const QString folder = bench::RealisticHistory::workFolder() + QStringLiteral("/window");
    const QString copy = folder + QStringLiteral("/v%1-%2.sqlite").arg(bench::RealisticHistory::generatorVersion).arg(clipCount);
    if (QFileInfo::exists(copy)) {
        return copy;
    }
    const QString source = bench::RealisticHistory::dataRoot(clipCount) + QStringLiteral("/plim.sqlite");
    const QString draft = copy + QStringLiteral(".part");
    QDir().mkpath(folder);
    QFile::remove(draft);
    std::fprintf(stderr, "Copying %s for the window's own use …\n", qPrintable(source));
    if (!QFile::copy(source, draft) || !QFile::rename(draft, copy)) {
        throw std::runtime_error("cannot copy the history to " + copy.toStdString());
    }
    return copy;
}

// The program's services over the history, and the window's controller, as a launch builds them.
struct Window {
    test::TempDataRoot root;
    sim::SimPlatform sim;
    SilentAnnouncer announcer;
    QtTextMeasurer measurer;
    PlatformEffects effects;
    AccessibilitySwitches switches;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<ClipboardPanelController> controller;

    explicit Window(int clipCount)
        : sim(std::map<QString, DefaultsValue> {})
        , effects(sim.platform(), announcer, measurer)
        , switches(sim.accessibility(), sim.workspace(), sim.scheduler())
    {
        const QString history = privateHistory(clipCount);
        QDir().mkpath(root.plimDataRoot());
        // A hard link: the same file, opened under the program's own folder.
        if (::link(QFile::encodeName(history).constData(),
                QFile::encodeName(root.plimDataRoot() + QStringLiteral("/plim.sqlite")).constData())
            != 0) {
            throw std::runtime_error("cannot link the history into the data root");
        }
        sim.workspace().launch(RunningApplication { 501, QStringLiteral("org.gnome.TextEditor"),
            QStringLiteral("Text Editor") });
        sim.workspace().setFrontmost(501);
        env = std::make_unique<AppEnvironment>(sim.platform(), effects.environment(), switches,
            AppEnvironment::Options { QStringLiteral("/usr/bin/plim"),
                std::make_unique<test::FakeTextRecognizer>(std::make_shared<test::FakeTextRecognizer::Requests>()) });
    }

    ~Window()
    {
        controller.reset();
        env.reset();
    }

    ClipboardPanelController& window()
    {
        if (!controller) {
            controller = std::make_unique<ClipboardPanelController>(*env);
        }
        return *controller;
    }

    // The background search and its outcome, which the simulated scheduler runs only when asked.
    void settle() { sim.scheduler().runUntilIdle(); }

    std::size_t paint()
    {
        // What the event loop does before it paints: widgets let go are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window().panel().grab();
        return std::size_t(window().viewModel().orderedIDs().size());
    }

    std::size_t floorPage()
    {
        static const QString sql = QStringLiteral("SELECT ") + ClipRepository::summaryColumns()
            + QStringLiteral(" FROM clips c ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ?");
        return env->database()
            .writer()
            ->read([](DatabaseConnection& db) { return db.fetchAll(sql, { pageRows }); })
            .size();
    }
};

double millisecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

double quantileOf(std::vector<double> samples, double at)
{
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(at * double(samples.size())))];
}

// The processor time of this thread: the simulated scheduler runs all of the window's work on it,
// so beside the wall-clock figures, which a loaded machine stretches, it tells the work itself.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The processor time of the program's road and of its floor, reported beside the wall-clock ones
// as plim_cpu_…, floor_cpu_… and ratio_cpu_….
struct CpuTimes {
    std::vector<double> plim;
    std::vector<double> floor;

    template <typename Road> static auto timed(std::vector<double>& samples, Road&& road)
    {
        const double began = threadCpuMs();
        auto result = road();
        samples.push_back(threadCpuMs() - began);
        return result;
    }

    void report(benchmark::State& state) const
    {
        for (const double at : { 0.5, 0.95 }) {
            const std::string name = at == 0.5 ? "median" : "p95";
            const double program = quantileOf(plim, at);
            const double bare = quantileOf(floor, at);
            state.counters["plim_cpu_" + name + "_ms"] = program;
            state.counters["floor_cpu_" + name + "_ms"] = bare;
            state.counters["ratio_cpu_" + name] = bare > 0 ? program / bare : 0;
        }
    }
};

std::map<int, std::unique_ptr<Window>>& windows()
{
    static std::map<int, std::unique_ptr<Window>> opened;
    return opened;
}

Window& windowFor(int clipCount)
{
    auto& slot = windows()[clipCount];
    if (!slot) {
        slot = std::make_unique<Window>(clipCount);
    }
    return *slot;
}

// Registered first for each size: the window must not have been built before it.
void memory(benchmark::State& state, int clipCount)
{
    Window& history = windowFor(clipCount);
    for (auto _ : state) {
        const double idle = residentMiB();
        history.floorPage();
        const double floor = residentMiB();
        history.window().show();
        history.settle();
        history.paint();
        const double open = residentMiB();
        state.counters["idle_mib"] = idle;
        state.counters["open_mib"] = open;
        state.counters["above_idle_mib"] = open - idle;
        state.counters["floor_above_idle_mib"] = floor - idle;
        state.counters["limit_mib"] = 60;
        history.window().hide();
    }
}

void show(benchmark::State& state, int clipCount)
{
    Window& history = windowFor(clipCount);
    history.window().panel(); // warmed up, as the menu bar does
    bench::PairedLatency latency;
    CpuTimes cpu;
    for (auto _ : state) {
        latency.time(
            [&] {
                return CpuTimes::timed(cpu.plim, [&] {
                    history.window().show();
                    history.settle();
                    return history.paint();
                });
            },
            [&] { return CpuTimes::timed(cpu.floor, [&] { return history.floorPage(); }); });
        history.window().hide();
    }
    latency.report(state);
    cpu.report(state);
    state.counters["limit_ms"] = 100;
}

// Words users type, letter by letter: common, middling and rare ones.
std::vector<QString> typedWords()
{
    const bench::BenchVocabulary& words = bench::RealisticHistory::vocabulary();
    std::vector<QString> typed;
    for (const std::size_t rank : { 20, 105, 400, 1000, 3000, 9000, 19000 }) {
        typed.push_back(words.word(rank));
    }
    return typed;
}

void typing(benchmark::State& state, int clipCount)
{
    Window& history = windowFor(clipCount);
    ClipboardViewModel& model = history.window().viewModel();
    history.window().show();
    history.settle();
    const std::vector<QString> words = typedWords();
    const FTSQueryBuilder builder;
    const QString likeFloor
        = u"SELECT c.id FROM (SELECT * FROM clips ORDER BY last_copied_at_ms DESC LIMIT ?) c\n"
          "WHERE c.searchable_text LIKE ? ESCAPE '\\' "
          "ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ? OFFSET 0"_qs;
    const QString matchFloor
        = u"SELECT rowid FROM clip_fts WHERE clip_fts MATCH ? ORDER BY bm25(clip_fts) LIMIT ?"_qs;
    std::size_t word = 0;
    int typedLetters = 0;
    bench::PairedLatency latency;
    std::vector<double> searchMs;
    std::vector<double> settleMs;
    std::vector<double> paintMs;
    CpuTimes cpu;
    for (auto _ : state) {
        const QString& current = words[word % words.size()];
        const QString text = current.left(++typedLetters);
        const bool oneCharacter = text.size() == 1;
        const QString match = builder.matchExpression(text).value_or(text);
        const auto floorArguments = oneCharacter
            ? StatementArguments { SearchService::likeWindow, u'%' + SearchService::escapeForLike(text) + u'%',
                  pageRows }
            : StatementArguments { match, pageRows };
        // The key reaches the model; the pause that gathers keys passes untimed.
        model.setQuery(text);
        history.sim.scheduler().advance(ClipboardViewModel::searchDelay - 0.001);
        latency.time(
            [&] {
                return CpuTimes::timed(cpu.plim, [&] {
                    const auto began = std::chrono::steady_clock::now();
                    history.sim.scheduler().advance(0.002);
                    history.settle();
                    const auto listed = std::chrono::steady_clock::now();
                    const std::size_t rows = history.paint();
                    settleMs.push_back(std::chrono::duration<double, std::milli>(listed - began).count());
                    paintMs.push_back(millisecondsSince(listed));
                    return rows;
                });
            },
            [&] {
                return CpuTimes::timed(cpu.floor, [&] {
                    return history.env->database()
                        .writer()
                        ->read([&](DatabaseConnection& db) {
                            return db.fetchInt64s(oneCharacter ? likeFloor : matchFloor, floorArguments);
                        })
                        .size();
                });
            });
        // The search alone, as the window runs it: what of the settled time is not the list's.
        const auto searched = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            ClipboardViewModel::runSearch(history.env->search(), text, HistoryFilter::all).items.size());
        searchMs.push_back(millisecondsSince(searched));
        if (typedLetters >= current.size()) {
            ++word;
            typedLetters = 0;
        }
    }
    latency.report(state);
    cpu.report(state);
    // Where a keystroke's time goes: the search, the results through the view model into the
    // list's rows (settled, less the search), and the painting.
    for (const auto& [name, samples] : { std::pair { "search", &searchMs }, std::pair { "settled", &settleMs },
             std::pair { "paint", &paintMs } }) {
        state.counters[std::string(name) + "_median_ms"] = quantileOf(*samples, 0.5);
        state.counters[std::string(name) + "_p95_ms"] = quantileOf(*samples, 0.95);
    }
    state.counters["limit_p95_ms"] = 50;
    history.window().hide();
}

void scroll(benchmark::State& state, int clipCount)
{
    Window& history = windowFor(clipCount);
    history.window().show();
    history.settle();
    history.paint();
    HistoryListView& list = *history.window().view().list();
    QScrollBar& bar = *list.verticalScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        bar.setValue(0);
        list.viewport()->grab();
        while (bar.value() < bar.maximum()) {
            const auto began = std::chrono::steady_clock::now();
            bar.setValue(bar.value() + 30);
            list.viewport()->grab();
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["frames"] = double(frames.size());
        state.counters["rows"] = double(list.count());
        state.counters["frame_median_ms"] = frames[frames.size() / 2];
        state.counters["frame_p95_ms"] = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
        state.counters["frame_max_ms"] = frames.back();
        state.counters["frame_budget_ms"] = frameBudgetMs;
        state.counters["ratio_max_to_budget"] = frames.back() / frameBudgetMs;
    }
    history.window().hide();
}

void select(benchmark::State& state, int clipCount, bool pictures)
{
    Window& history = windowFor(clipCount);
    ClipboardViewModel& model = history.window().viewModel();
    history.window().show();
    history.settle();
    history.paint();
    std::vector<std::int64_t> items;
    for (const ClipSummary& summary : model.results()) {
        const bool picture = summary.kind == ClipKind::image || summary.kind == ClipKind::mixed;
        if (picture == pictures) {
            items.push_back(summary.id);
        }
    }
    if (items.empty()) {
        state.SkipWithError("no such items on the first page");
        return;
    }
    const QString clipRow = u"SELECT * FROM clips WHERE id = ?"_qs;
    const QString assetRows = u"SELECT * FROM clip_assets WHERE clip_id = ? ORDER BY id"_qs;
    std::size_t next = 0;
    bench::PairedLatency latency;
    for (auto _ : state) {
        const std::int64_t id = items[next++ % items.size()];
        latency.time(
            [&] {
                model.setSelectedID(id);
                history.settle();
                history.paint();
                return model.currentDetail() ? std::size_t(1) : std::size_t(0);
            },
            [&] {
                return history.env->database().writer()->read([&](DatabaseConnection& db) {
                    db.fetchAll(assetRows, { id });
                    return db.fetchAll(clipRow, { id }).size();
                });
            });
    }
    latency.report(state);
    state.counters["limit_ms"] = pictures ? 60 : 30;
    history.window().hide();
}

// A 2048 × 2048 picture of soft bands and noise, so its PNG is neither trivially small nor
// incompressible; each seed gives another picture (another file in the store).
int largePictureSelections()
{
    return bench::isSmokeRun() ? 1 : 20;
}

QByteArray fourMegapixelPng(quint32 seed)
{
    QImage image(2048, 2048, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24u));
            line[x] = qRgb((x / 8 + noise) & 0xFF, (y / 8 + noise) & 0xFF, ((x + y) / 16 + int(seed)) & 0xFF);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Twenty pinned picture clips of their own (new files on every call, so none is in the loader's memory),
// with the bytes of each original and thumbnail for the floors.
struct LargePictures {
    std::vector<std::int64_t> items;
    std::map<std::int64_t, QByteArray> originals;
    std::map<std::int64_t, QByteArray> thumbnails;
};

LargePictures storeLargePictures(Window& history)
{
    static quint32 stored = 0;
    const AssetStore& store = history.env->assetStore();
    LargePictures pictures;
    for (int i = 0; i < largePictureSelections(); ++i) {
        const QByteArray png = fourMegapixelPng(++stored);
        QImage small;
        small.loadFromData(png, "PNG");
        QByteArray thumbnailPng;
        QBuffer buffer(&thumbnailPng);
        buffer.open(QIODevice::WriteOnly);
        small.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
        const auto original = store.storeOriginal(png, QStringLiteral("png"));
        const auto thumbnail = store.storeThumbnail(thumbnailPng, original.contentHash, QStringLiteral("png"));
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = ClipKind::image;
        clip.contentHash = original.contentHash;
        clip.copiedAt = history.sim.clock().now();
        NewClipAsset originalAsset;
        originalAsset.role = ClipAsset::Role::original;
        originalAsset.mimeType = QStringLiteral("image/png");
        originalAsset.relativePath = original.relativePath;
        originalAsset.contentHash = original.contentHash;
        originalAsset.byteSize = original.byteSize;
        NewClipAsset thumbnailAsset = originalAsset;
        thumbnailAsset.role = ClipAsset::Role::thumbnail;
        thumbnailAsset.relativePath = thumbnail.relativePath;
        clip.assets = { originalAsset, thumbnailAsset };
        const std::int64_t id = history.env->repository().insert(clip).id;
        // Pinned, so that they lead the list's first page however many pinned clips a long
        // history already holds: only a listed item can be chosen.
        history.env->repository().setPinned(id, true);
        pictures.items.push_back(id);
        pictures.originals.emplace(id, png);
        pictures.thumbnails.emplace(id, thumbnailPng);
    }
    return pictures;
}

double medianOf(std::vector<double> samples)
{
    return quantileOf(std::move(samples), 0.5);
}

void selectLargePictures(benchmark::State& state, int clipCount)
{
    Window& history = windowFor(clipCount);
    // The program hands the loader its files as it starts; the window here is built without that.
    history.env->thumbnails().setAssetStore(&history.env->assetStore());
    const LargePictures pictures = storeLargePictures(history);
    const LargePictures thumbnailFirst = storeLargePictures(history);
    ClipboardViewModel& model = history.window().viewModel();
    history.window().show();
    history.settle();
    history.paint();
    const ImagePreview& preview = *history.window().view().detail()->imagePreview();
    const QSize pane = preview.size().isEmpty() ? QSize(400, 300) : preview.size();
    std::size_t next = 0;
    bench::PairedLatency latency;
    for (auto _ : state) {
        const std::int64_t id = pictures.items[next++ % pictures.items.size()];
        latency.time(
            [&] {
                model.setSelectedID(id);
                history.settle();
                history.paint();
                return preview.image() && preview.showsOriginal() ? std::size_t(1) : std::size_t(0);
            },
            [&] {
                QByteArray bytes = pictures.originals.at(id);
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, "PNG");
                const QImage decoded = reader.read();
                const QImage shown = decoded.scaled(pane, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                return shown.isNull() ? std::size_t(0) : std::size_t(1);
            });
    }
    latency.report(state);
    state.counters["limit_ms"] = 60;

    // The pane complete with the stored thumbnail (shown and painted) while the original is still
    // to come, on pictures of their own, beside the bare decode of the thumbnail's PNG.
    std::optional<double> thumbnailShown;
    std::chrono::steady_clock::time_point chosen;
    const QMetaObject::Connection watch = QObject::connect(&preview, &ImagePreview::pictureShown, [&](bool original) {
        if (!original && !thumbnailShown) {
            history.paint();
            thumbnailShown = millisecondsSince(chosen);
        }
    });
    std::vector<double> thumbnailMs;
    std::vector<double> thumbnailFloorMs;
    for (const std::int64_t id : thumbnailFirst.items) {
        thumbnailShown.reset();
        chosen = std::chrono::steady_clock::now();
        model.setSelectedID(id);
        history.settle();
        if (thumbnailShown) {
            thumbnailMs.push_back(*thumbnailShown);
        }
        const auto began = std::chrono::steady_clock::now();
        QImage small;
        small.loadFromData(thumbnailFirst.thumbnails.at(id), "PNG");
        benchmark::DoNotOptimize(small.constBits());
        thumbnailFloorMs.push_back(millisecondsSince(began));
    }
    QObject::disconnect(watch);
    const double thumbnail = medianOf(thumbnailMs);
    const double thumbnailFloor = medianOf(thumbnailFloorMs);
    state.counters["thumb_median_ms"] = thumbnail;
    state.counters["thumb_floor_median_ms"] = thumbnailFloor;
    state.counters["thumb_ratio_median"] = thumbnailFloor > 0 ? thumbnail / thumbnailFloor : 0;
    state.counters["thumb_shown"] = double(thumbnailMs.size());

    // The first pictures chosen again: their previews come from the loader's memory.
    std::vector<double> againMs;
    for (const std::int64_t id : pictures.items) {
        const auto began = std::chrono::steady_clock::now();
        model.setSelectedID(id);
        history.settle();
        history.paint();
        if (preview.showsOriginal()) {
            againMs.push_back(millisecondsSince(began));
        }
    }
    state.counters["again_median_ms"] = medianOf(againMs);
    history.window().hide();
    // The history is kept between runs: it must not gather pinned pictures whose files are gone.
    for (const LargePictures* stored : { &pictures, &thumbnailFirst }) {
        for (const std::int64_t id : stored->items) {
            history.env->repository().deleteClip(id);
        }
    }
    history.settle();
}

void registerAll(const std::vector<int>& sizes)
{
    for (const int size : sizes) {
        const std::string name = "HistoryWindow/" + bench::RealisticHistory::sizeName(size).toStdString();
        benchmark::RegisterBenchmark((name + "/memory").c_str(), [size](benchmark::State& state) {
            memory(state, size);
        })->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/show").c_str(), [size](benchmark::State& state) {
            show(state, size);
        })->Iterations(bench::iterations(size >= 1'000'000 ? 20 : 40))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/typing").c_str(), [size](benchmark::State& state) {
            typing(state, size);
        })->Iterations(bench::iterations(size >= 1'000'000 ? 60 : 120))->Unit(benchmark::kMillisecond);
        for (const bool pictures : { false, true }) {
            benchmark::RegisterBenchmark((name + (pictures ? "/select/picture" : "/select/text")).c_str(),
                [size, pictures](benchmark::State& state) { select(state, size, pictures); })
                ->Iterations(bench::iterations(size >= 1'000'000 ? 40 : 80))
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((name + "/scroll").c_str(), [size](benchmark::State& state) {
            scroll(state, size);
        })->Iterations(bench::iterations(3))->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/select/picture4mp").c_str(), [size](benchmark::State& state) {
            selectLargePictures(state, size);
        })->Iterations(largePictureSelections())->Unit(benchmark::kMillisecond);
    }
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    // Painted into memory: the figures are the program's work, not a display's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    plim::registerAll(plim::bench::RealisticHistory::sizes(argc, argv, 50'000));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plim::windows().clear();
    return 0;
}
