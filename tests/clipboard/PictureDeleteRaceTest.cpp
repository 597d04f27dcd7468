#include "clipboard/ClipIngestor.h"

#include "ClipboardTestSupport.h"
#include "SnapshotBuilder.h"
#include "platform/sim/SimPlatform.h"
#include "security/RetentionService.h"
#include "storage/AppDatabase.h"
#include "storage/AssetStore.h"
#include "storage/ClipRepository.h"
#include "support/TempDataRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <latch>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace plim {
namespace {

using namespace plim::test;

// What removes the picture's files while a copy of the same picture is being stored.
enum class Cleanup {
    prune, // the earlier clip is past the retention policy's age
    sweep, // the files are left from a deleted clip and older than the sweep's grace
};

void PrintTo(Cleanup cleanup, std::ostream* out)
{
    *out << (cleanup == Cleanup::prune ? "prune" : "sweep");
}

// A picture copied again while the retention service cleans its files up: the two run at the
// same time on two threads (the ingestor's and the service's queues, each on a scheduler of its
// own), round after round. Whichever goes first, every row must end up with its files.
class PictureDeleteRaceTest : public ::testing::TestWithParam<Cleanup> {
protected:
    static constexpr double day = 86'400;
    static constexpr int rounds = 60;

    PictureDeleteRaceTest()
    {
        m_ingestor.setCallbacks({});
        m_ingestPlatform.scheduler().runUntilIdle();
    }

    // The ingestor's queue, run on the calling thread.
    ClipIngestor::Outcome ingest(Date copiedAt)
    {
        PasteboardSnapshot snapshot = snapshotOf({ snapshotItem({ { pngType, m_picture } }) });
        snapshot.capturedAt = copiedAt;
        std::optional<ClipIngestor::Outcome> outcome;
        m_ingestor.ingest(snapshot, std::nullopt, [&](const ClipIngestor::Outcome& done) { outcome = done; });
        m_ingestPlatform.scheduler().runUntilIdle();
        return outcome.value_or(ClipIngestor::Outcome::skipped(QStringLiteral("no completion")));
    }

    // Paths that a row names but whose file is gone.
    QStringList missingFiles() const
    {
        QStringList missing;
        for (const QString& path : m_repository.allAssetPaths()) {
            if (!m_assets.exists(path)) {
                missing.append(path);
            }
        }
        return missing;
    }

    // The files of a clip deleted long ago, its rows gone.
    void leaveOldStrayFiles()
    {
        m_repository.deleteAll(ClipRepository::PinnedClips::included);
        const double longAgo = m_retentionPlatform.clock().now().secondsSince1970 - 2 * 3600;
        for (const QString& path : m_assets.allRelativePaths()) {
            struct timespec times[2] {};
            times[0].tv_sec = times[1].tv_sec = time_t(longAgo);
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(m_assets.url(path)).constData(), times, 0), 0);
        }
    }

    TempDataRoot m_root;
    sim::SimPlatform m_ingestPlatform;
    sim::SimPlatform m_retentionPlatform;
    AppDatabase m_database = AppDatabase::open(AppPaths(m_root.plimDataRoot()), m_ingestPlatform.log());
    ClipRepository m_repository { m_database };
    AssetStore m_assets { m_root.plimDataRoot(), m_ingestPlatform.clock() };
    ClipIngestor m_ingestor { m_ingestPlatform.scheduler(), m_ingestPlatform.log(), m_repository, m_assets,
        RepresentationDecoder(1'000'000, 262'144) };
    RetentionService m_retention { m_repository, m_assets, m_retentionPlatform.defaults(),
        m_retentionPlatform.scheduler(), m_retentionPlatform.clock(), m_retentionPlatform.log() };
    // Making its thumbnail, between storing the picture and writing its row, takes a while.
    QByteArray m_picture = pictureBytes("png", 320, 240, Qt::darkCyan);
};

TEST_P(PictureDeleteRaceTest, ACopyOfThePictureBeingCleanedUpKeepsItsFiles)
{
    const Date first { 1'700'000'000 };
    const Date later = first.addingSeconds(40 * day); // past the default policy's 30 days
    const ClipIngestor::Outcome stored = ingest(first);
    ASSERT_EQ(stored.kind, ClipIngestor::Outcome::Kind::stored);
    std::int64_t clipID = stored.clipID;
    int cleanedFirst = 0;
    for (int round = 0; round < rounds; ++round) {
        if (GetParam() == Cleanup::prune) {
            m_repository.touch(clipID, first); // the one clip, copied long ago
        } else {
            leaveOldStrayFiles();
        }

        std::optional<ClipIngestor::Outcome> copied;
        std::optional<bool> cleaned;
        std::latch start(2);
        std::thread copying([&] {
            start.arrive_and_wait();
            copied = ingest(later);
        });
        std::thread cleaning([&] {
            if (GetParam() == Cleanup::prune) {
                m_retention.prune(later,
                    [&](ClipRepository::PruneResult result) { cleaned = !result.deletedClipIDs.empty(); });
            } else {
                m_retention.sweepOrphans([&](int removed) { cleaned = removed > 0; });
            }
            start.arrive_and_wait();
            m_retentionPlatform.scheduler().runUntilIdle();
        });
        copying.join();
        cleaning.join();

        ASSERT_TRUE(copied && copied->kind == ClipIngestor::Outcome::Kind::stored) << "round " << round;
        ASSERT_TRUE(cleaned) << "round " << round;
        cleanedFirst += *cleaned ? 1 : 0;
        // Whichever went first, one clip is left (the old one absorbing the copy, or a new one),
        // and it has its files.
        ASSERT_EQ(m_repository.count(), 1) << "round " << round;
        ASSERT_EQ(missingFiles(), QStringList {}) << "round " << round;
        clipID = copied->clipID;
    }
    // The rounds did race: in some the clean-up got there first.
    EXPECT_GT(cleanedFirst, 0);
}

INSTANTIATE_TEST_SUITE_P(Retention, PictureDeleteRaceTest, ::testing::Values(Cleanup::prune, Cleanup::sweep),
    [](const ::testing::TestParamInfo<Cleanup>& info) {
        return std::string(info.param == Cleanup::prune ? "Prune" : "Sweep");
    });

} // namespace
} // namespace plim
