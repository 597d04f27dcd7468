/*
 * Gives each test a history of its own: the fixture opens a database under a temporary root and
 * puts a repository over it. Tests fill it with add, which goes through the repository, or with
 * raw SQL through exec, and read single values back with textOf. Both SQL helpers run on the
 * database's writer queue. The free functions reduce results to ids, so a test can compare page
 * order or, after sorting, membership alone.
 */
#pragma once

#include "model/AppPaths.h"
#include "model/NewClip.h"
#include "platform/sim/SimPlatform.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "support/TempDataRoot.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// Readable failure messages for Qt strings in this test program.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace plim::test {

// A real history database in a throw-away data root, with its repository and the simulated
// platform.
class HistoryTest : public ::testing::Test {
protected:
    HistoryTest()
        : m_paths(m_root.plimDataRoot())
        , m_database(AppDatabase::open(m_paths, m_platform.log()))
        , m_repository(m_database)
    {
    }

    // Tests fill this by position, as in { text, 10, ClipKind::text, true }, so moving or
    // inserting a field changes what their braces mean.
    struct ClipPlan {
        QString text;
        double copiedAt = 1'700'000'000; // seconds since 1970
        ClipKind kind = ClipKind::text;
        bool pinned = false;
        OCRStatus ocrStatus = OCRStatus::none;
        std::vector<NewClipAsset> assets;
    };

    // Stores a clip through the repository, as the ingestor would.
    std::int64_t add(const ClipPlan& sample)
    {
        NewClip clip;
        clip.uuid = QUuid::createUuid();
        clip.kind = sample.kind;
        // Empty text leaves textContent as NewClip initialises it.
        if (!sample.text.isEmpty()) {
            clip.textContent = sample.text;
        }
        // Random rather than derived from the text, so clips with equal text still get different
        // hashes.
        clip.contentHash = QUuid::createUuid().toString(QUuid::WithoutBraces);
        clip.copiedAt = Date { sample.copiedAt };
        clip.ocrStatus = sample.ocrStatus;
        for (const NewClipAsset& asset : sample.assets) {
            clip.assets.append(asset);
        }
        const std::int64_t id = m_repository.insert(clip).id;
        if (sample.pinned) {
            m_repository.setPinned(id, true);
        }
        return id;
    }

    static NewClipAsset asset(ClipAsset::Role role, const QString& relativePath)
    {
        NewClipAsset made;
        made.role = role;
        made.mimeType
            = role == ClipAsset::Role::thumbnail ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
        made.relativePath = relativePath;
        // The same for every asset made here; only role, type and path vary.
        made.contentHash = QString(64, u'a');
        made.byteSize = 100;
        return made;
    }

    void exec(const QString& sql, const StatementArguments& arguments = {})
    {
        m_database.writer()->write([&](DatabaseConnection& db) { db.execute(sql, arguments); });
    }
    std::optional<QString> textOf(const QString& sql, const StatementArguments& arguments = {})
    {
        return m_database.writer()->read(
            [&](DatabaseConnection& db) { return db.fetchOneText(sql, arguments); });
    }
    std::optional<QString> ocrStatusOf(std::int64_t id)
    {
        return textOf(QStringLiteral("SELECT ocr_status FROM clips WHERE id = ?"), { id });
    }
    std::optional<QString> ocrTextOf(std::int64_t id)
    {
        return textOf(QStringLiteral("SELECT ocr_text FROM clips WHERE id = ?"), { id });
    }

    // Declaration order is construction order: the paths need the root, the database needs the
    // paths and the platform's log, and the repository needs the database. Destruction runs in
    // reverse, so the root outlives the database opened under it.
    TempDataRoot m_root;
    sim::SimPlatform m_platform;
    AppPaths m_paths;
    AppDatabase m_database;
    ClipRepository m_repository;
};

template <typename T> std::vector<std::int64_t> idsOf(const std::vector<T>& summaries)
{
    std::vector<std::int64_t> ids;
    for (const T& summary : summaries) {
        ids.push_back(summary.id);
    }
    return ids;
}

// Takes a copy, so the caller's page order stays intact.
inline std::vector<std::int64_t> sorted(std::vector<std::int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace plim::test
