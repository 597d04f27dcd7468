// Search latency over a history of 100,000 clips: one word, a prefix and three words, each
// through the search service and, on the same file in the same run, through the bare full-text
// query (the floor any search pays). Each benchmark reports the median and the 95th percentile
// of single searches.
#include "platform/Log.h"
#include "search/FTSQueryBuilder.h"
#include "search/SearchService.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"

#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace plim {
namespace {

constexpr int clipCount = 100'000;
constexpr int pageSize = 200; // the history window's page
constexpr double start = 1'700'000'000;

class QuietLog final : public Log {
public:
    void write(LogLevel, const QString&, const QString&) override { }
};

// Words ranked by how often they occur: common English first, then a long tail of made-up
// words, drawn with a Zipf distribution as the words of real text are.
class Vocabulary {
public:
    Vocabulary()
    {
        const char* common[] = { "the", "of", "and", "to", "in", "is", "you", "that", "it", "he", "was",
            "for", "on", "are", "as", "with", "his", "they", "at", "be", "this", "have", "from", "or", "one",
            "had", "by", "word", "but", "not", "what", "all", "were", "we", "when", "your", "can", "said",
            "there", "use", "an", "each", "which", "she", "do", "how", "their", "if", "will", "up", "other",
            "about", "out", "many", "then", "them", "these", "so", "some", "her", "would", "make", "like",
            "him", "into", "time", "has", "look", "two", "more", "write", "go", "see", "number", "no", "way",
            "could", "people", "my", "than", "first", "water", "been", "call", "who", "its", "now", "find",
            "long", "down", "day", "did", "get", "come", "made", "may", "part", "project", "report",
            "meeting", "invoice", "server", "error", "function", "password", "address", "email", "budget",
            "design", "release", "customer", "contract", "review", "update", "schedule", "payment", "account",
            "document", "version", "request", "response", "database", "network", "problem", "question",
            "answer", "picture", "screen", "window", "market", "product", "service", "company", "system",
            "program", "student", "country", "family" };
        for (const char* word : common) {
            m_words.push_back(QString::fromLatin1(word));
        }
        std::mt19937 random(7);
        const char* onsets[] = { "b", "br", "c", "ch", "d", "f", "g", "h", "k", "l", "m", "n", "p", "pr", "r",
            "s", "st", "t", "tr", "v", "w", "z" };
        const char* vowels[] = { "a", "e", "i", "o", "u", "ai", "ou", "ea" };
        while (m_words.size() < 30'000) {
            QString word;
            const int syllables = 2 + int(random() % 3);
            for (int s = 0; s < syllables; ++s) {
                word += QString::fromLatin1(onsets[random() % std::size(onsets)]);
                word += QString::fromLatin1(vowels[random() % std::size(vowels)]);
            }
            if (random() % 3 == 0) {
                word += QString::fromLatin1(onsets[random() % std::size(onsets)]);
            }
            m_words.push_back(word);
        }
        double total = 0;
        for (std::size_t rank = 1; rank <= m_words.size(); ++rank) {
            total += 1.0 / std::pow(double(rank), 1.05);
            m_cumulative.push_back(total);
        }
    }

    const QString& word(std::size_t rank) const { return m_words.at(rank); }

    QString text(std::mt19937& random) const
    {
        const int roll = int(random() % 100);
        const int length = roll < 70 ? 5 + int(random() % 25)
            : roll < 95              ? 30 + int(random() % 170)
                                     : 200 + int(random() % 800);
        QStringList words;
        std::uniform_real_distribution<double> draw(0, m_cumulative.back());
        for (int i = 0; i < length; ++i) {
            const auto at = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), draw(random));
            words << m_words[std::size_t(at - m_cumulative.begin())];
        }
        return words.join(u' ');
    }

private:
    std::vector<QString> m_words;
    std::vector<double> m_cumulative;
};

// One history file of 100,000 clips, made once: texts of 5 to 1000 words, every fifth clip a
// picture with an original, a thumbnail and recognised text.
struct History {
    QTemporaryDir dir;
    QuietLog log;
    Vocabulary vocabulary;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<ClipRepository> repository;
    std::unique_ptr<SearchService> service;

    History()
    {
        database = std::make_unique<AppDatabase>(AppDatabase::open(AppPaths(dir.filePath(u"Plim"_qs)), log));
        repository = std::make_unique<ClipRepository>(*database);
        service = std::make_unique<SearchService>(*repository, FTSQueryBuilder {});
        std::mt19937 random(42);
        for (int batch = 0; batch < clipCount; batch += 10'000) {
            database->writer()->write([&](DatabaseConnection& db) {
                for (int i = batch; i < batch + 10'000; ++i) {
                    addClip(db, i, random);
                }
            });
        }
    }

    void addClip(DatabaseConnection& db, int i, std::mt19937& random)
    {
        const bool picture = i % 5 == 0;
        const QString text = vocabulary.text(random);
        const std::int64_t ms = std::int64_t((start + i) * 1000);
        const QString hash = QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0'));
        db.execute(u"INSERT INTO clips (uuid, kind, source_bundle, source_title, text_content, ocr_text, "
                   "searchable_text, content_hash, created_at_ms, last_copied_at_ms, is_pinned, ocr_status) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_qs,
            { QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                picture ? u"image"_qs : u"text"_qs, QStringLiteral("org.example.app%1").arg(i % 7),
                QStringLiteral("Window %1").arg(i % 50), picture ? std::optional<QString>() : text,
                picture ? std::optional<QString>(text) : std::nullopt,
                text + QStringLiteral("\nWindow %1").arg(i % 50), hash, ms, ms, i % 97 == 0 ? 1 : 0,
                picture ? u"complete"_qs : u"none"_qs });
        if (picture) {
            const std::int64_t id = db.lastInsertedRowID();
            for (const bool thumbnail : { false, true }) {
                db.execute(u"INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, content_hash, "
                           "byte_size, pixel_width, pixel_height) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_qs,
                    { id, thumbnail ? u"thumbnail"_qs : u"original"_qs,
                        thumbnail ? u"image/jpeg"_qs : u"image/png"_qs,
                        QStringLiteral("media/%1/%2/%3.%4")
                            .arg(thumbnail ? u"thumbs"_qs : u"originals"_qs, hash.left(2), hash,
                                thumbnail ? u"jpg"_qs : u"png"_qs),
                        hash, thumbnail ? 12'000 : 250'000, thumbnail ? 320 : 1440, thumbnail ? 200 : 900 });
            }
        }
    }
};

History& history()
{
    static History made;
    return made;
}

enum class Road { service, rankedFloor, unrankedFloor };

// What users type, by kind: single words of common to rare rank, prefixes of two and three
// letters, and three words of mixed rank.
std::vector<QString> queries(const QString& kind)
{
    const Vocabulary& words = history().vocabulary;
    std::vector<QString> typed;
    if (kind == u"oneWord"_qs) {
        for (const std::size_t rank : { 20, 60, 105, 130, 400, 1000, 3000, 8000 }) {
            typed.push_back(words.word(rank));
        }
    } else if (kind == u"prefix"_qs) {
        for (const std::size_t rank : { 104, 108, 300, 700, 1500, 5000 }) {
            const QString& word = words.word(rank);
            typed.push_back(word.left(rank % 2 == 0 ? 3 : 2));
        }
    } else if (kind == u"threeWords"_qs) {
        for (const auto& [a, b, c] : { std::tuple { 10, 60, 300 }, std::tuple { 105, 110, 128 },
                 std::tuple { 40, 500, 2000 }, std::tuple { 200, 220, 240 } }) {
            typed.push_back(words.word(std::size_t(a)) + u' ' + words.word(std::size_t(b)) + u' '
                + words.word(std::size_t(c)));
        }
    } else {
        typed = { u"a"_qs, u"7"_qs, u"q"_qs };
    }
    return typed;
}

void searchLatency(benchmark::State& state, Road road, const QString& kind)
{
    History& store = history();
    const std::vector<QString> typed = queries(kind);
    const FTSQueryBuilder builder;
    std::vector<double> milliseconds;
    std::size_t rows = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const QString& text = typed[next++ % typed.size()];
        const auto began = std::chrono::steady_clock::now();
        if (road == Road::service) {
            rows += store.service
                        ->search({ text, std::nullopt, false, pageSize, 0,
                            SearchService::Query::Ordering::relevance })
                        .size();
        } else {
            const QString match = *builder.matchExpression(text);
            const QString sql = road == Road::rankedFloor
                ? u"SELECT rowid FROM clip_fts WHERE clip_fts MATCH ? ORDER BY bm25(clip_fts) LIMIT ?"_qs
                : u"SELECT rowid FROM clip_fts WHERE clip_fts MATCH ? LIMIT ?"_qs;
            rows += store.database->writer()
                        ->read([&](DatabaseConnection& db) {
                            return db.fetchInt64s(sql, { match, pageSize });
                        })
                        .size();
        }
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double quantile) {
        return milliseconds[std::min(
            milliseconds.size() - 1, std::size_t(quantile * double(milliseconds.size())))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["rows"] = double(rows) / double(milliseconds.size());
}

void registerAll()
{
    const struct {
        const char* name;
        Road road;
    } roads[] = { { "service", Road::service }, { "floorRanked", Road::rankedFloor },
        { "floorUnranked", Road::unrankedFloor } };
    for (const char* kind : { "oneWord", "prefix", "threeWords" }) {
        for (const auto& [name, road] : roads) {
            benchmark::RegisterBenchmark((std::string("Search/") + kind + "/" + name).c_str(),
                [road = road, kind = QString::fromLatin1(kind)](
                    benchmark::State& state) { searchLatency(state, road, kind); })
                ->Iterations(400)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // One-character text takes the LIKE road over the newest 2000 clips; it has no floor.
    benchmark::RegisterBenchmark("Search/oneCharacter/service",
        [](benchmark::State& state) { searchLatency(state, Road::service, u"oneCharacter"_qs); })
        ->Iterations(400)
        ->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    plim::registerAll();
    benchmark::Initialize(&argc, argv);
    plim::history(); // built before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
