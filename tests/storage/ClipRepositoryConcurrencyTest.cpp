/*
 * Checks the clip database under contention and sudden death: threads inserting the same content,
 * readers running beside a writer, and a child process killed while it writes. The first two share
 * one repository between the threads of this process. The third forks a writer that reports its
 * progress through a pipe, kills it, then reopens the same data in the parent and counts what
 * survived. The expected totals and lower bounds hold however the threads or processes interleave.
 */
#include "StorageTestSupport.h"

#include "storage/DatabaseError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace plim {
namespace {

using test::sampleAsset;
using test::sampleClip;
using Outcome = ClipRepository::InsertOutcome;

class ClipRepositoryConcurrencyTest : public test::StorageTest { };

TEST_F(ClipRepositoryConcurrencyTest, EightThreadsStoringTheSameContentLeaveOneRowWithEveryCopyCounted)
{
    constexpr int threadCount = 8;
    constexpr int copiesPerThread = 25;
    std::vector<std::vector<Outcome>> outcomes(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < copiesPerThread; ++i) {
                // Every copy gets its own time: a thread's 25 copies stay inside its own block of
                // 100, so the newest is 1000 + 7 * 100 + 24 = 1724.
                NewClip clip
                    = sampleClip(u"the same words"_qs, u"same-hash"_qs, Date { 1000.0 + t * 100 + i });
                clip.assets
                    = { sampleAsset(ClipAsset::Role::original, u"media/originals/aa/same.png"_qs, 10) };
                outcomes[std::size_t(t)].push_back(m_repository.insert(clip));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    ASSERT_EQ(m_repository.count(), 1);
    const ClipSummary only = m_repository.summaries(std::nullopt, 10, 0).at(0);
    EXPECT_EQ(only.copyCount, threadCount * copiesPerThread);
    // The newest time wins whichever thread commits last, so a late insert of an older copy must
    // not move lastCopiedAt back.
    EXPECT_EQ(only.lastCopiedAt, Date { 1000.0 + (threadCount - 1) * 100 + copiesPerThread - 1 });
    int inserted = 0;
    for (const auto& perThread : outcomes) {
        for (const Outcome& outcome : perThread) {
            EXPECT_EQ(outcome.id, only.id);
            inserted += outcome.kind == Outcome::Kind::inserted ? 1 : 0;
        }
    }
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(m_repository.assets(only.id).size(), 1u);
}

TEST_F(ClipRepositoryConcurrencyTest, ReadersSeeWholeClipsWhileAWriterWorks)
{
    constexpr int clipCount = 300;
    std::atomic<bool> writing { true };
    std::atomic<int> reads { 0 };
    std::atomic<int> torn { 0 };

    std::thread writer([&] {
        for (int i = 0; i < clipCount; ++i) {
            NewClip clip
                = sampleClip(QStringLiteral("clip %1").arg(i), QString::number(i), Date { double(i) });
            clip.kind = ClipKind::image;
            // Two files of 7 and 3 bytes give each clip 2 asset rows and 10 bytes, the ratios the
            // readers check.
            clip.assets = { sampleAsset(ClipAsset::Role::original,
                                QStringLiteral("media/originals/o/%1.png").arg(i), 7),
                sampleAsset(ClipAsset::Role::thumbnail, QStringLiteral("media/thumbs/t/%1.jpg").arg(i), 3) };
            clip.assets[0].pixelWidth = 64;
            clip.assets[0].pixelHeight = 48;
            m_repository.insert(clip);
        }
        writing = false;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            // Testing the flag at the end gives each reader at least one pass even if the writer
            // is already done, hence the 3 expected below.
            do {
                // Several statements of one read agree with each other...
                const auto [clips, assets, bytes] = m_database.writer()->read([](DatabaseConnection& db) {
                    // The three counts have to come from one read() call; in separate reads a
                    // commit could fall between them and look like a torn clip.
                    const std::int64_t clips
                        = *db.fetchOneInt64(QStringLiteral("SELECT COUNT(*) FROM clips"));
                    const std::int64_t assets
                        = *db.fetchOneInt64(QStringLiteral("SELECT COUNT(*) FROM clip_assets"));
                    // SUM over an empty table is NULL, and a reader may well run before the first
                    // insert.
                    const std::int64_t bytes = *db.fetchOneInt64(
                        QStringLiteral("SELECT COALESCE(SUM(byte_size), 0) FROM clip_assets"));
                    return std::tuple { clips, assets, bytes };
                });
                if (assets != 2 * clips || bytes != 10 * clips) {
                    ++torn;
                }
                // ...and a page of summaries never shows a clip without its files.
                for (const ClipSummary& summary : m_repository.summaries(ClipKind::image, 20, 0)) {
                    if (!summary.thumbnailPath || summary.imageWidth != 64) {
                        ++torn;
                    }
                }
                ++reads;
            } while (writing);
        });
    }
    writer.join();
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(reads.load(), 3);
    EXPECT_EQ(m_repository.count(), clipCount);
}

// A writer process killed at a chosen moment; what it committed must survive intact.
class CrashSafetyTest : public ::testing::TestWithParam<bool> { };

constexpr int committedBeforeKill = 40;

// Runs in the child. Signals once its first `committedBeforeKill` clips are committed and then
// again from inside a large transaction (or, for `bigTransaction` false, while committing clip
// after clip); it never finishes on its own.
[[noreturn]] void writeUntilKilled(const AppPaths& paths, int signalFd, bool bigTransaction)
{
    // Every way out of this function is _exit, so the child neither returns into the forked copy
    // of the test runner nor flushes output buffered by the parent. Status 1 means an exception, 2
    // a failed signal.
    try {
        sim::SimPlatform platform;
        // Opened only after the fork, because a SQLite connection must not be carried into a child
        // process.
        const AppDatabase database = AppDatabase::open(paths, platform.log());
        const ClipRepository repository(database);
        const QString filler(20'000, u'w');
        for (int i = 0; i < committedBeforeKill; ++i) {
            repository.insert(sampleClip(
                QStringLiteral("kept %1 ").arg(i) + filler, QString::number(i), Date { double(i) }));
        }
        char mark = 'c';
        if (::write(signalFd, &mark, 1) != 1) {
            ::_exit(2);
        }
        if (bigTransaction) {
            // The loop has no end, so this transaction is never committed; only an exception or
            // the kill stops it.
            database.writer()->write([&](DatabaseConnection& db) {
                for (int i = 0;; ++i) {
                    db.execute(
                        QStringLiteral("INSERT INTO clips (uuid, kind, searchable_text, content_hash, "
                                       "created_at_ms, last_copied_at_ms) VALUES (?, 'text', ?, ?, 1, 1)"),
                        { QStringLiteral("lost-%1").arg(i), QStringLiteral("lost %1 ").arg(i) + filler,
                            QString::number(-i) });
                    // Past the page cache, so the transaction is already spilling into the log.
                    if (i == 1000) {
                        mark = 'm';
                        if (::write(signalFd, &mark, 1) != 1) {
                            ::_exit(2);
                        }
                    }
                }
            });
        } else {
            for (int i = committedBeforeKill;; ++i) {
                repository.insert(sampleClip(
                    QStringLiteral("more %1 ").arg(i) + filler, QString::number(i), Date { double(i) }));
                // Clips 40 to 240 are in by now, 201 on top of the first forty, so 241 are
                // committed; the parent counts on at least 240.
                if (i == committedBeforeKill + 200) {
                    mark = 'm';
                    if (::write(signalFd, &mark, 1) != 1) {
                        ::_exit(2);
                    }
                }
            }
        }
    } catch (...) {
        ::_exit(1);
    }
    ::_exit(3);
}

TEST_P(CrashSafetyTest, AWriterKilledMidWayLeavesASoundDatabase)
{
    const bool bigTransaction = GetParam();
    test::TempDataRoot root;
    const AppPaths paths(root.plimDataRoot());
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        writeUntilKilled(paths, pipeFds[1], bigTransaction);
    }
    ::close(pipeFds[1]);
    char marks[2] = {};
    // The parent has closed its write end, so a child that dies early turns these blocking reads
    // into end of file and signalled into false, instead of a hang.
    const bool signalled = ::read(pipeFds[0], &marks[0], 1) == 1 && ::read(pipeFds[0], &marks[1], 1) == 1;
    ::kill(child, SIGKILL);
    // The child is reaped before the outcome is asserted or the database reopened, so it can hold
    // no lock by then and no zombie stays behind on failure.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(signalled) << "the writer stopped early, exit status " << status;
    ASSERT_TRUE(WIFSIGNALED(status));

    sim::SimPlatform platform;
    const AppDatabase database = AppDatabase::open(paths, platform.log());
    EXPECT_TRUE(database.quickCheck());
    // FTS5 takes this insert as a command: it adds no row, and the statement fails if the index is
    // damaged.
    EXPECT_NO_THROW(database.writer()->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO clip_fts(clip_fts) VALUES ('integrity-check')"));
    }));
    const ClipRepository repository(database);
    if (bigTransaction) {
        EXPECT_EQ(repository.count(), committedBeforeKill); // nothing of the open transaction
    } else {
        EXPECT_GE(repository.count(), committedBeforeKill + 200);
    }
    // Only the first forty clips contain the word kept; the later ones say lost or more, so the
    // index must find the same number in both cases.
    const std::vector<std::int64_t> found = database.writer()->read([](DatabaseConnection& db) {
        return db.fetchInt64s(QStringLiteral("SELECT rowid FROM clip_fts WHERE clip_fts MATCH 'kept'"));
    });
    EXPECT_EQ(found.size(), std::size_t(committedBeforeKill));
}

// The generator replaces the default numeric suffixes, and googletest accepts only letters, digits
// and underscores in these names.
INSTANTIATE_TEST_SUITE_P(KilledDuring, CrashSafetyTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) {
        return info.param ? "OneLargeTransaction" : "ASeriesOfCommits";
    });

} // namespace
} // namespace plim
