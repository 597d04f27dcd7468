#include "RetentionServiceFixture.h"

#include "PrintSecurity.h"

namespace plim::test {
namespace {

using ::testing::ElementsAre;

TEST_F(RetentionServiceTest, PeriodicRunsAtOnceThenEveryInterval)
{
    const std::int64_t expired = insertClip(31 * day);
    // Reaches the age limit twelve hours from now.
    const std::int64_t expiring = insertClip(30 * day - 12 * 3600);
    const std::int64_t fresh = insertClip(0);
    const QString stray = QStringLiteral("media/originals/ab/stray.png");
    writeFile(stray, day);
    static_cast<void>(expired);

    m_service->startPeriodic(3600);
    m_platform.scheduler().runUntilIdle();
    EXPECT_THAT(clipIDs(), ElementsAre(expiring, fresh));
    EXPECT_FALSE(fileExists(stray));

    // At exactly twelve hours the clip is as old as the limit, not older.
    m_platform.scheduler().advance(12 * 3600);
    EXPECT_THAT(clipIDs(), ElementsAre(expiring, fresh));
    m_platform.scheduler().advance(3600);
    EXPECT_THAT(clipIDs(), ElementsAre(fresh));
}

TEST_F(RetentionServiceTest, StartingTwiceLeavesOneJobAndStopEndsIt)
{
    m_service->stop(); // without a job: nothing to do
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 0u);

    m_service->startPeriodic(3600);
    m_service->startPeriodic(3600);
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 2u); // one immediate pass and one timer
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 1u);

    // Each pass that deletes something says so once.
    insertClip(31 * day);
    m_platform.scheduler().advance(3600);
    EXPECT_EQ(m_platform.log().count(QStringLiteral("retention"), u"Pruned 1 clips, 0 files"), 1u);

    m_service->stop();
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 0u);
    const std::int64_t expired = insertClip(31 * day);
    m_platform.scheduler().advance(10 * 3600);
    EXPECT_THAT(clipIDs(), ElementsAre(expired));
}

TEST_F(RetentionServiceTest, DestroyingTheServiceDropsItsQueuedWork)
{
    const std::int64_t expired = insertClip(31 * day);
    bool completed = false;
    m_service->prune(now(), [&](const ClipRepository::PruneResult&) { completed = true; });
    m_service->startPeriodic(3600);
    m_service.reset();
    m_platform.scheduler().advance(2 * 3600);
    EXPECT_FALSE(completed);
    EXPECT_THAT(clipIDs(), ElementsAre(expired));
}

} // namespace
} // namespace plim::test
