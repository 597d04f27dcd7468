/*
 * Checks the sweep that compares the media folder with the asset rows and removes files no row
 * names. A stray original or thumbnail has to be older than a grace age before it goes, which
 * protects files whose row is still to come. Temporary files are cleared by age alone and are left
 * out of the returned count.
 */
#include "RetentionServiceFixture.h"

#include "PrintSecurity.h"

namespace plim::test {
namespace {

const QString named = QStringLiteral("media/originals/aa/named.png");
const QString namedThumb = QStringLiteral("media/thumbs/aa/named.jpg");
const QString strayOriginal = QStringLiteral("media/originals/bb/stray.png");
const QString strayThumb = QStringLiteral("media/thumbs/bb/stray.jpg");
// Written by an ingestion whose row is not in the database yet.
const QString inFlight = QStringLiteral("media/originals/cc/in-flight.png");
const QString tmpRecent = QStringLiteral("media/tmp/recent.tmp");
const QString tmpStale = QStringLiteral("media/tmp/stale.tmp");

TEST_F(RetentionServiceTest, SweepRemovesOldStraysAndKeepsNamedAndRecentFiles)
{
    insertClip(day, { named, namedThumb });
    writeFile(named, 2 * day);
    writeFile(namedThumb, 2 * day);
    writeFile(strayOriginal, 2 * 3600);
    // One second more than an hour is old enough to go.
    writeFile(strayThumb, 3601);
    writeFile(inFlight, 600);
    // The two temporary files lie one minute either side of an hour: 59 minutes stays, 61 minutes
    // goes.
    writeFile(tmpRecent, 59 * 60);
    writeFile(tmpStale, 61 * 60);

    // Three files disappear, but the count covers the two strays and not the stale temporary file.
    EXPECT_EQ(sweepNow(), 2);
    EXPECT_TRUE(fileExists(named));
    EXPECT_TRUE(fileExists(namedThumb));
    EXPECT_FALSE(fileExists(strayOriginal));
    EXPECT_FALSE(fileExists(strayThumb));
    EXPECT_TRUE(fileExists(inFlight));
    EXPECT_TRUE(fileExists(tmpRecent));
    EXPECT_FALSE(fileExists(tmpStale));

    // The ingestion never finished: once past the grace age its file goes too.
    m_platform.scheduler().advance(RetentionService::orphanGraceSeconds);
    // The file was 600 seconds old and has now aged by the full grace time on top.
    EXPECT_EQ(sweepNow(), 1);
    EXPECT_FALSE(fileExists(inFlight));
    EXPECT_TRUE(fileExists(named));
}

TEST_F(RetentionServiceTest, SweepWithAnUnreadableDatabaseRemovesOnlyTemporaryFiles)
{
    writeFile(strayOriginal, 2 * day);
    writeFile(tmpStale, 2 * day);
    // Without this table the sweep cannot tell strays from named files, so it must keep every
    // original and thumbnail.
    exec(QStringLiteral("ALTER TABLE clip_assets RENAME TO clip_assets_elsewhere"));

    EXPECT_EQ(sweepNow(), 0);
    EXPECT_TRUE(fileExists(strayOriginal));
    EXPECT_FALSE(fileExists(tmpStale));
    EXPECT_EQ(retentionMessages(), 0u);
}

TEST_F(RetentionServiceTest, SweepOfAnEmptyDataRootRemovesNothing)
{
    EXPECT_EQ(sweepNow(), 0);
}

} // namespace
} // namespace plim::test
