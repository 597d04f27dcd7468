#pragma once

#include "model/AppPaths.h"
#include "model/NewClip.h"
#include "platform/sim/SimPlatform.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "support/TempDataRoot.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for Qt strings in this test program.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace plim::test {

// A clip the ingestor could have built: text content, no source, no assets.
inline NewClip sampleClip(const QString& text, const QString& contentHash, Date copiedAt)
{
    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.textContent = text;
    clip.contentHash = contentHash;
    clip.copiedAt = copiedAt;
    return clip;
}

inline NewClipAsset sampleAsset(ClipAsset::Role role, const QString& relativePath, std::int64_t byteSize)
{
    NewClipAsset asset;
    asset.role = role;
    asset.mimeType
        = role == ClipAsset::Role::thumbnail ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
    asset.relativePath = relativePath;
    asset.contentHash = QString(64, u'a');
    asset.byteSize = byteSize;
    return asset;
}

// A real history database in a throw-away data root, with its repository.
class StorageTest : public ::testing::Test {
protected:
    StorageTest()
        : m_paths(m_root.plimDataRoot())
        , m_database(AppDatabase::open(m_paths, m_platform.log()))
        , m_repository(m_database)
    {
    }

    // Runs SQL on the writer, for setting up rows the repository would not write.
    void exec(const QString& sql, const StatementArguments& arguments = {})
    {
        m_database.writer()->write([&](DatabaseConnection& db) { db.execute(sql, arguments); });
    }
    std::optional<std::int64_t> int64Of(const QString& sql, const StatementArguments& arguments = {})
    {
        return m_database.writer()->read(
            [&](DatabaseConnection& db) { return db.fetchOneInt64(sql, arguments); });
    }
    std::optional<QString> textOf(const QString& sql, const StatementArguments& arguments = {})
    {
        return m_database.writer()->read(
            [&](DatabaseConnection& db) { return db.fetchOneText(sql, arguments); });
    }
    // Clip ids whose searchable text matches the full-text query.
    std::vector<std::int64_t> search(const QString& match)
    {
        return m_database.writer()->read([&](DatabaseConnection& db) {
            return db.fetchInt64s(
                QStringLiteral("SELECT rowid FROM clip_fts WHERE clip_fts MATCH ? ORDER BY rowid"),
                { match });
        });
    }

    TempDataRoot m_root;
    sim::SimPlatform m_platform;
    AppPaths m_paths;
    AppDatabase m_database;
    ClipRepository m_repository;
};

} // namespace plim::test
