// Text recognition time per picture with the program's recognizer: a small label, a screenshot
// of a document window, and a picture too large to read as it is (scaled down first), each beside
// its floor in the same run: the same picture decoded the same way and read by one engine started
// once and reused, straight through Tesseract. Decoding alone is measured beside them.
#include "search/PictureForRecognition.h"
#include "search/TesseractTextRecognizer.h"

#include "search/gui/RenderedPicture.h"

#include "BenchSmoke.h"
#include "PairedLatency.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <omp.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <memory>

namespace plim {
namespace {

struct Pictures {
    QTemporaryDir dir;
    QString label;
    QString screenshot;
    QString huge;

    Pictures()
    {
        label = save(u"label.png"_qs,
            test::renderedText({ u"Quarterly revenue report"_qs }, { 700, 120 }, Qt::white, 32));
        QStringList page;
        for (int line = 0; line < 24; ++line) {
            page << QStringLiteral("%1. The meeting moved to Thursday; invoice %2 is still open.")
                        .arg(line + 1)
                        .arg(4700 + line);
        }
        screenshot = save(u"screenshot.png"_qs, test::renderedText(page, { 1440, 900 }, Qt::white, 16));
        huge = save(u"huge.png"_qs,
            test::renderedText({ u"Panorama of the harbour"_qs }, { 6000, 4000 }, Qt::white, 240));
    }

    QString save(const QString& name, const QImage& image)
    {
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }
};

Pictures& pictures()
{
    static Pictures made;
    return made;
}

// The floor: one engine, started before the first picture and used for every one.
class ReusedEngine {
public:
    ReusedEngine()
    {
        if (m_engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
            throw std::runtime_error("no English recognition data");
        }
        m_engine.SetPageSegMode(tesseract::PSM_AUTO);
    }

    std::size_t read(const QString& path)
    {
        const QImage picture = PictureForRecognition::load(path);
        m_engine.SetImage(picture.constBits(), picture.width(), picture.height(), 1, int(picture.bytesPerLine()));
        std::unique_ptr<char[]> text(m_engine.GetUTF8Text());
        return text ? std::strlen(text.get()) : 0;
    }

private:
    tesseract::TessBaseAPI m_engine;
};

// `fresh`: an engine started for each picture, as the recognizer once did.
void recognise(benchmark::State& state, QString Pictures::*which, bool fresh)
{
    const QString path = pictures().*which;
    // One thread per recognition, as the program's jobs run.
    omp_set_max_active_levels(0);
    TesseractEngines kept({});
    ReusedEngine floor;
    bench::PairedLatency latency;
    std::size_t characters = 0;
    for (auto _ : state) {
        latency.time(
            [&] {
                const TextRecognizer::Result result = fresh
                    ? TesseractTextRecognizer::recognizeFile(path, QStringList())
                    : TesseractTextRecognizer::recognizeFile(path, kept);
                if (!result.text) {
                    throw std::runtime_error(result.errorDescription.toStdString());
                }
                characters = std::size_t(result.text->size());
                return std::size_t(1);
            },
            [&] {
                floor.read(path);
                return std::size_t(1);
            });
    }
    latency.report(state);
    state.counters["characters"] = double(characters);
    if (!fresh) {
        state.counters["engines_started"] = double(kept.startedCount());
    }
}

void decode(benchmark::State& state, QString Pictures::*which)
{
    const QString path = pictures().*which;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PictureForRecognition::load(path));
    }
}

BENCHMARK_CAPTURE(recognise, label, &Pictures::label, false)->Unit(benchmark::kMillisecond)->Iterations(plim::bench::iterations(20));
BENCHMARK_CAPTURE(recognise, labelFreshEngine, &Pictures::label, true)->Unit(benchmark::kMillisecond)->Iterations(plim::bench::iterations(10));
BENCHMARK_CAPTURE(recognise, screenshot, &Pictures::screenshot, false)->Unit(benchmark::kMillisecond)->Iterations(plim::bench::iterations(6));
BENCHMARK_CAPTURE(recognise, huge, &Pictures::huge, false)->Unit(benchmark::kMillisecond)->Iterations(plim::bench::iterations(4));
BENCHMARK_CAPTURE(decode, screenshot, &Pictures::screenshot)->Unit(benchmark::kMillisecond)->Iterations(plim::bench::iterations(10));
BENCHMARK_CAPTURE(decode, huge, &Pictures::huge)->Unit(benchmark::kMillisecond)->Iterations(plim::bench::iterations(3));

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    // Fonts for drawing the pictures need a GUI application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    plim::pictures();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
