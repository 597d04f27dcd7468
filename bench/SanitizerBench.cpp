// The HTML sanitizer on fragments of 5,000 to 80,000 characters: ordinary markup, and the
// arrangements built to make each removal rebuild what the one before took away (tags and
// "javascript:" nested inside themselves, a long run of spaces before a handler). The time per
// character must stay flat as the size grows. The floor is one bare forward scan of the same text.
// Shapes: 0 ordinary markup, 1 nested tags, 2 nested "javascript:", 3 spaces before a handler.
#include "sources/HTMLSanitizer.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace plim {
namespace {

enum Shape : std::int64_t { ordinary, nestedTags, nestedSchemes, spacedHandler };

QString fragment(Shape shape, std::int64_t size)
{
    switch (shape) {
    case ordinary: {
        const QString row = QStringLiteral(
            "<div class=\"row\"><a href=\"https://example.com/item\" onclick=\"go()\">An item</a>"
            "<input type=\"text\" value=\"typed\"><script>track()</script></div>\n");
        return row.repeated(size / row.size() + 1).first(size);
    }
    case nestedTags: {
        const qsizetype depth = (size - 17) / 8;
        return QStringLiteral("<scr").repeated(depth) + QStringLiteral("<script></script>")
            + QStringLiteral("ipt>").repeated(depth);
    }
    case nestedSchemes: {
        const qsizetype depth = (size - 11) / 11;
        return QStringLiteral("java").repeated(depth) + QStringLiteral("javascript:")
            + QStringLiteral("script:").repeated(depth);
    }
    case spacedHandler:
        return QString(size - 30, u' ') + QStringLiteral("x<img src=x onerror=alert(1)>");
    }
    return {};
}

void shapes(benchmark::internal::Benchmark* bench)
{
    for (const std::int64_t shape : { ordinary, nestedTags, nestedSchemes, spacedHandler }) {
        for (const std::int64_t size : { 5'000, 10'000, 20'000, 40'000, 80'000 }) {
            bench->Args({ shape, size });
        }
    }
}

void BM_Sanitize(benchmark::State& state)
{
    const QString html = fragment(Shape(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(HTMLSanitizer::sanitize(html, 8192));
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(BM_Sanitize)->Apply(shapes)->ArgNames({ "shape", "chars" })->Unit(benchmark::kMicrosecond);

// Floor: one pass over the same characters, looking at each once.
void BM_SanitizeFloorScan(benchmark::State& state)
{
    const QString html = fragment(Shape(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(QStringView(html).count(u'<'));
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(BM_SanitizeFloorScan)->Apply(shapes)->ArgNames({ "shape", "chars" })->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace plim

BENCHMARK_MAIN();
