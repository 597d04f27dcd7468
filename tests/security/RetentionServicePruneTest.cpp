/*
 * Runs single prunes and checks that the deleted rows, the removed files, the reported result and
 * the log agree. A prune picks clips by age, count and media size, deletes their rows, and then
 * removes the files whose paths the deletion left orphaned. Further tests cover what happens when
 * there is nothing to delete, when the stored policy is damaged, when the database fails and when
 * a file cannot be unlinked.
 */
#include "RetentionServiceFixture.h"

#include "PrintSecurity.h"

namespace plim::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

const QString oldOriginal = QStringLiteral("media/originals/aa/old.png");
const QString oldThumb = QStringLiteral("media/thumbs/aa/old.jpg");
const QString freshOriginal = QStringLiteral("media/originals/bb/fresh.png");
const QString pinnedOriginal = QStringLiteral("media/originals/cc/pinned.png");

TEST_F(RetentionServiceTest, PruneDeletesExpiredClipsAndTheirFiles)
{
    // With the default limit of 30 days just this clip is too old; the pinned one is older still,
    // but pinning exempts it.
    const std::int64_t old = insertClip(31 * day, { oldOriginal, oldThumb });
    const std::int64_t fresh = insertClip(day, { freshOriginal });
    const std::int64_t pinned = insertClip(40 * day, { pinnedOriginal });
    m_repository.setPinned(pinned, true);
    // All four files get the same old time stamp, so it is the clip row and not the age of the
    // file that decides what goes.
    for (const QString& path : { oldOriginal, oldThumb, freshOriginal, pinnedOriginal }) {
        writeFile(path, 40 * day);
    }

    const auto result = pruneNow();
    ASSERT_TRUE(result);
    EXPECT_THAT(result->deletedClipIDs, ElementsAre(old));
    EXPECT_THAT(result->orphanedAssetPaths, UnorderedElementsAre(oldOriginal, oldThumb));
    EXPECT_THAT(clipIDs(), ElementsAre(fresh, pinned));
    EXPECT_FALSE(fileExists(oldOriginal));
    EXPECT_FALSE(fileExists(oldThumb));
    EXPECT_TRUE(fileExists(freshOriginal));
    EXPECT_TRUE(fileExists(pinnedOriginal));
    // Compares the whole list, so a second message in this category would fail the test as well.
    EXPECT_EQ(m_platform.log().entries(QStringLiteral("retention")),
        (std::vector<sim::LogEntry> {
            { LogLevel::info, QStringLiteral("retention"), QStringLiteral("Pruned 1 clips, 2 files") } }));
}

TEST_F(RetentionServiceTest, PruneAppliesCountAndMediaLimits)
{
    // Four clips of 100 bytes each hold 400 bytes. The count limit of 2 removes the clips aged
    // three and two days, which leaves 200 bytes.
    m_service->setPolicy(RetentionPolicy { 30, 2, 250 });
    const std::int64_t oldest = insertClip(3 * day, { QStringLiteral("media/originals/01/a.png") });
    const std::int64_t middle = insertClip(2 * day, { QStringLiteral("media/originals/02/b.png") });
    const std::int64_t newer = insertClip(day, { QStringLiteral("media/originals/03/c.png") });
    const std::int64_t newest = insertClip(0, { QStringLiteral("media/originals/04/d.png") });
    static_cast<void>(newest);
    // Count: the two oldest go; media: 200 bytes are left, under 250.
    const auto result = pruneNow();
    ASSERT_TRUE(result);
    EXPECT_THAT(result->deletedClipIDs, ElementsAre(oldest, middle));
    EXPECT_EQ(m_repository.count(), 2);
    // No files were written for these clips, yet the message says 2 files: it counts orphaned
    // paths and not successful removals.
    EXPECT_TRUE(
        m_platform.log().contains(QStringLiteral("retention"), u"Pruned 2 clips, 2 files", LogLevel::info));

    // The 200 bytes left exceed 150, so the older of the two clips goes and 100 bytes remain.
    m_service->setPolicy(RetentionPolicy { 30, 5000, 150 }); // now the media limit decides
    const auto second = pruneNow();
    ASSERT_TRUE(second);
    EXPECT_THAT(second->deletedClipIDs, ElementsAre(newer));
}

TEST_F(RetentionServiceTest, APruneThatDeletesNothingLogsNothingAndRemovesNoFile)
{
    insertClip(day, { freshOriginal });
    writeFile(freshOriginal, day);
    const auto result = pruneNow();
    ASSERT_TRUE(result);
    // The completion still runs, with an empty result, when there was nothing to delete.
    EXPECT_EQ(*result, ClipRepository::PruneResult {});
    EXPECT_TRUE(fileExists(freshOriginal));
    EXPECT_EQ(retentionMessages(), 0u);
}

TEST_F(RetentionServiceTest, ADamagedPolicyNeverEmptiesTheHistory)
{
    // The first two entries hold values below 1 and so read as the default policy, under which
    // clips of one and two days stay. Taken literally, a count or media limit of 0 would delete
    // everything.
    const QByteArray damaged[] = {
        R"({"maxAgeDays":-1,"maxUnpinnedCount":0,"maxMediaBytes":0})",
        R"({"maxAgeDays":-2147483648,"maxUnpinnedCount":-2147483648,"maxMediaBytes":-9223372036854775808})",
        // Usable, and so large that the age limit lies before any date: nothing is old enough.
        R"({"maxAgeDays":2147483647,"maxUnpinnedCount":2147483647,"maxMediaBytes":9223372036854775807})",
    };
    const std::int64_t text = insertClip(day);
    // A large asset, so that a media limit of 0 or a negative one would certainly take this clip.
    const std::int64_t image = insertClip(2 * day, { freshOriginal }, 1'000'000);
    writeFile(freshOriginal, 2 * day);
    for (const QByteArray& json : damaged) {
        storePolicy(json);
        const auto result = pruneNow();
        ASSERT_TRUE(result) << json.toStdString();
        EXPECT_TRUE(result->deletedClipIDs.empty()) << json.toStdString();
    }
    EXPECT_THAT(clipIDs(), ElementsAre(text, image));
    EXPECT_TRUE(fileExists(freshOriginal));
}

TEST_F(RetentionServiceTest, AFailedPruneIsLoggedAndRemovesNothing)
{
    insertClip(31 * day, { oldOriginal });
    writeFile(oldOriginal, 31 * day);
    // Takes the table away, so the prune fails inside the database. The clip is old enough to go,
    // which makes the surviving file meaningful.
    exec(QStringLiteral("ALTER TABLE clips RENAME TO clips_elsewhere"));

    const auto result = pruneNow();
    // A failure also reaches the completion, as an empty result, so the caller is not left
    // waiting.
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, ClipRepository::PruneResult {});
    EXPECT_TRUE(fileExists(oldOriginal));
    const auto entries = m_platform.log().entries(QStringLiteral("retention"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_TRUE(entries[0].message.startsWith(u"Prune failed: ")) << entries[0].message.toStdString();
}

TEST_F(RetentionServiceTest, AFileThatCannotBeRemovedIsLoggedAndTheOthersStillGo)
{
    insertClip(31 * day, { oldOriginal, oldThumb });
    // A folder where the original should be: unlinking it fails, for any user.
    ASSERT_TRUE(QDir().mkpath(m_paths.root + oldOriginal));
    // The thumbnail is a real file, so its removal shows that the failure on the original does not
    // end the loop.
    writeFile(oldThumb, 31 * day);

    const auto result = pruneNow();
    ASSERT_TRUE(result);
    // The result lists what the database orphaned, including the path that is still on disk.
    EXPECT_THAT(result->orphanedAssetPaths, UnorderedElementsAre(oldOriginal, oldThumb));
    EXPECT_FALSE(fileExists(oldThumb));
    EXPECT_EQ(
        m_platform.log().count(QStringLiteral("retention"), u"Failed to remove asset: ", LogLevel::error),
        1u);
    // Every orphaned path counts, removed or not.
    EXPECT_TRUE(
        m_platform.log().contains(QStringLiteral("retention"), u"Pruned 1 clips, 2 files", LogLevel::info));
}

} // namespace
} // namespace plim::test
