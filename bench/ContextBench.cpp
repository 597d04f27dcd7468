// Costs of the context record's own reads: recognising a media player in window trees of about
// 1,000 to 50,000 nodes (the player sits at the end, so the whole tree is walked), classifying an
// element with a file address (a lookup in the desktop's file-type database), and finding a
// selection in PDF documents of 20 to 500 pages written here in memory.
#include "capture/context/ContentClassifier.h"
#include "capture/media/MediaContext.h"
#include "sources/PDFSourceAdapter.h"
#include "sources/PdfTestFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace plim {
namespace {

AXTreeNode make(const char* role, Rect frame)
{
    AXTreeNode node;
    node.role = QString::fromLatin1(role);
    node.frame = frame;
    return node;
}

// Makes one row for every four nodes asked for, a group with three children, and then appends a
// player of five nodes. With the window itself, 1,000 becomes 250 × 4 + 5 + 1 = 1,006. A remainder
// of the division is dropped.
AXCapture windowWithPlayer(std::int64_t nodes)
{
    AXCapture capture;
    capture.root = make("AXWindow", Rect(0, 0, 1440, 900));
    for (std::int64_t i = 0; i < nodes / 4; ++i) {
        // Rows run on past the window's height of 900: at 50,000 nodes the last of the 12,500
        // starts at 249,980.
        AXTreeNode row = make("AXGroup", Rect(0, static_cast<double>(i) * 20, 800, 20));
        AXTreeNode text = make("AXStaticText", Rect(0, static_cast<double>(i) * 20, 400, 18));
        text.value = QStringLiteral("Comment %1 on the video").arg(i);
        row.children.push_back(text);
        row.children.push_back(make("AXLink", Rect(400, static_cast<double>(i) * 20, 50, 18)));
        row.children.push_back(make("AXImage", Rect(460, static_cast<double>(i) * 20, 18, 18)));
        capture.root.children.push_back(row);
    }
    AXTreeNode player = make("AXGroup", Rect(0, 0, 800, 450));
    player.children.push_back(make("AXButton", Rect(0, 420, 30, 30)));
    player.children.push_back(make("AXButton", Rect(40, 420, 30, 30)));
    AXTreeNode seek = make("AXSlider", Rect(80, 430, 600, 10));
    // Number and description give the same position: 83.5 seconds is 1:23 with the half dropped,
    // and 296 is 4 × 60 + 56, or 4:56.
    seek.number = 83.5;
    seek.maxValue = 296;
    seek.valueDescription = QStringLiteral("1:23 of 4:56");
    player.children.push_back(seek);
    AXTreeNode title = make("AXHeading", Rect(0, 0, 800, 30));
    title.title = QStringLiteral("Lecture 4");
    player.children.push_back(title);
    capture.root.children.push_back(player);
    return capture;
}

void BM_MediaContextObserve(benchmark::State& state)
{
    const AXCapture capture = windowWithPlayer(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(MediaContext::observe(capture));
    // The rate counts the nodes asked for, without the six of the window and the player.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MediaContextObserve)->Arg(1'000)->Arg(10'000)->Arg(50'000);

// Only the pointed element is filled in, so the classifier has just its role and file address to
// go on.
void BM_ClassifyFileElement(benchmark::State& state)
{
    AXObservation observation;
    AXNodeSnapshot pointed;
    pointed.role = QStringLiteral("AXCell");
    pointed.url = QUrl(QStringLiteral("file:///home/user/Pictures/holiday.jpeg"));
    observation.pointed = pointed;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ContentClassifier::classify(observation, ContentClassifier::Picture::no, std::nullopt));
}
BENCHMARK(BM_ClassifyFileElement);

// Needs at least one page, as the passage is added to the last one. `dir` must outlive the loop,
// because its destructor removes the folder with the document.
void BM_PDFLocate(benchmark::State& state)
{
    QTemporaryDir dir;
    test::PdfLayout layout;
    for (std::int64_t page = 0; page < state.range(0); ++page) {
        QStringList lines;
        for (int line = 0; line < 40; ++line)
            lines.append(
                QStringLiteral("Page %1 line %2 with some ordinary words on it").arg(page).arg(line));
        layout.pages.push_back(lines);
    }
    layout.pages.back().append(QStringLiteral("The single passage to find"));
    layout.outline = { { QStringLiteral("Start"), 0, 72, {} } };
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    test::writeFile(path, test::makePdf(layout));
    const QUrl url = QUrl::fromLocalFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(PDFSourceAdapter::locate(QStringLiteral("the single passage"), url));
}
BENCHMARK(BM_PDFLocate)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plim

BENCHMARK_MAIN();
