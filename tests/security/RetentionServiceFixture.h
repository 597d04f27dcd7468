/*
 * Sets up a RetentionService with a real database and real files, and with simulated time,
 * defaults and log. Tests insert clips and write files with ages relative to the virtual clock,
 * start a prune or sweep, and let the scheduler run until the completion has arrived. They then
 * look at the rows, the files and the "retention" log entries. Nothing here waits for real time:
 * work on the simulated queues moves when a test runs or advances the scheduler.
 */
#pragma once

#include "model/AppPaths.h"
#include "model/NewClip.h"
#include "platform/sim/SimPlatform.h"
#include "security/RetentionService.h"
#include "storage/AppDatabase.h"
#include "storage/AssetStore.h"
#include "storage/ClipRepository.h"
#include "support/TempDataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

namespace plim::test {

// A retention service over a real history database and media folder in a throw-away data
// root, on the simulated platform's virtual time.
class RetentionServiceTest : public ::testing::Test {
protected:
    // One day in seconds, the unit of the ages below: 31 * day is a clip copied 31 days ago.
    static constexpr double day = 86'400;

    RetentionServiceTest()
        : m_paths(m_root.plimDataRoot())
        , m_database(AppDatabase::open(m_paths, m_platform.log()))
        , m_repository(m_database)
        , m_assets(m_paths, m_platform.clock())
        , m_service(std::make_unique<RetentionService>(m_repository, m_assets, m_platform.defaults(),
              m_platform.scheduler(), m_platform.clock(), m_platform.log()))
    {
    }

    Date now() { return m_platform.clock().now(); }

    // A clip copied `age` seconds ago, with one asset row per path (each `bytes` large).
    std::int64_t insertClip(double age, const QStringList& paths = {}, std::int64_t bytes = 100)
    {
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = paths.isEmpty() ? ClipKind::text : ClipKind::image;
        // The fresh uuid doubles as text and content hash, so no two inserted clips share their
        // content.
        clip.textContent = clip.uuid.toString();
        clip.contentHash = clip.uuid.toString();
        clip.copiedAt = now().addingSeconds(-age);
        for (const QString& path : paths) {
            NewClipAsset asset;
            // The role follows from the path alone: "media/thumbs/aa/a.jpg" becomes a thumbnail,
            // "media/originals/aa/a.png" an original.
            asset.role = path.contains(u"/thumbs/") ? ClipAsset::Role::thumbnail : ClipAsset::Role::original;
            asset.mimeType = QStringLiteral("image/png");
            asset.relativePath = path;
            asset.contentHash = QString(64, u'a');
            asset.byteSize = bytes;
            clip.assets.append(asset);
        }
        return m_repository.insert(clip).id;
    }

    // A file under the media folder, last modified `age` seconds before the virtual now.
    void writeFile(const QString& relativePath, double age)
    {
        const QString path = m_paths.root + relativePath;
        // A failed ASSERT leaves just this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
        file.close();
        // The age is measured on the virtual clock, and the file's time stamps are set to match,
        // because a newly written file would carry the real time. Fractions of a second are cut
        // off.
        const auto seconds = time_t(now().secondsSince1970 - age);
        const struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    bool fileExists(const QString& relativePath) const
    {
        return QFileInfo::exists(m_paths.root + relativePath);
    }

    // Reads the table directly, sorted by id, so tests can compare the list in a fixed order.
    std::vector<std::int64_t> clipIDs()
    {
        return m_database.writer()->read([](DatabaseConnection& db) {
            return db.fetchInt64s(QStringLiteral("SELECT id FROM clips ORDER BY id"));
        });
    }
    void exec(const QString& sql)
    {
        m_database.writer()->write([&](DatabaseConnection& db) { db.execute(sql); });
    }

    // Writes the raw bytes past setPolicy(), which lets tests store damaged or unusable JSON.
    void storePolicy(const QByteArray& json)
    {
        m_platform.defaults().set(QString::fromLatin1(RetentionService::defaultsKey), json);
    }

    // Runs a prune (or sweep) on the service's queue and answers what reached the main thread.
    std::optional<ClipRepository::PruneResult> pruneNow()
    {
        // Stays empty if the completion never runs, which differs from a completion that brings an
        // empty result.
        std::optional<ClipRepository::PruneResult> result;
        m_service->prune(now(), [&](ClipRepository::PruneResult r) {
            EXPECT_TRUE(m_platform.scheduler().main().isCurrent());
            result = std::move(r);
        });
        m_platform.scheduler().runUntilIdle();
        return result;
    }
    std::optional<int> sweepNow()
    {
        std::optional<int> removed;
        m_service->sweepOrphans([&](int count) { removed = count; });
        m_platform.scheduler().runUntilIdle();
        return removed;
    }

    std::size_t retentionMessages() { return m_platform.log().entries(QStringLiteral("retention")).size(); }

    // Members are built in this order and destroyed in reverse. The paths need the root, the
    // database needs the paths and the log, and the service refers to nearly everything above it,
    // so it has to stay last.
    TempDataRoot m_root;
    sim::SimPlatform m_platform;
    AppPaths m_paths;
    AppDatabase m_database;
    ClipRepository m_repository;
    AssetStore m_assets;
    // Held by pointer so that a test can destroy the service while the scheduler and the database
    // live on.
    std::unique_ptr<RetentionService> m_service;
};

} // namespace plim::test
