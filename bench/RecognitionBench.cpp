// Text recognition time per picture with the program's recognizer: a small label, a screenshot
// of a document window, and a picture too large to read as it is (scaled down first). Decoding
// alone is measured beside them.
#include "search/PictureForRecognition.h"
#include "search/TesseractTextRecognizer.h"

#include "search/gui/RenderedPicture.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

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

void recognise(benchmark::State& state, QString Pictures::*which)
{
    const QString path = pictures().*which;
    std::size_t characters = 0;
    for (auto _ : state) {
        const TextRecognizer::Result result = TesseractTextRecognizer::recognizeFile(path, {});
        if (!result.text) {
            state.SkipWithError(result.errorDescription.toStdString().c_str());
            return;
        }
        characters = std::size_t(result.text->size());
    }
    state.counters["characters"] = double(characters);
}

void decode(benchmark::State& state, QString Pictures::*which)
{
    const QString path = pictures().*which;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PictureForRecognition::load(path));
    }
}

BENCHMARK_CAPTURE(recognise, label, &Pictures::label)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(recognise, screenshot, &Pictures::screenshot)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(recognise, huge, &Pictures::huge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decode, screenshot, &Pictures::screenshot)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(decode, huge, &Pictures::huge)->Unit(benchmark::kMillisecond)->Iterations(3);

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
