// The reading operations and the pruning of ClipRepository.
#include "storage/ClipRepository.h"

#include <algorithm>
#include <set>

namespace plim {

std::vector<ClipSummary> ClipRepository::summaries(std::optional<ClipKind> kind, int limit, int offset) const
{
    // The page is chosen first and only its rows are built: sorting finished summary rows would
    // compute the preview and the asset look-ups of every clip in the history for one page.
    QString page = QStringLiteral("SELECT id FROM clips");
    StatementArguments arguments;
    if (kind) {
        page += QStringLiteral(" WHERE kind = ?");
        arguments.emplace_back(toRaw(*kind));
    }
    page += QStringLiteral(" ORDER BY is_pinned DESC, last_copied_at_ms DESC LIMIT ? OFFSET ?");
    arguments.emplace_back(limit);
    arguments.emplace_back(offset);
    const QString sql = QStringLiteral("SELECT ") + indexedSummaryColumns()
        + QStringLiteral(" FROM clips c WHERE c.id IN (") + page
        + QStringLiteral(") ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC");
    return m_writer->read([&](DatabaseConnection& db) {
        return fetchSummaries(db, sql, arguments, std::size_t(std::clamp(limit, 0, 1000)));
    });
}

std::optional<Clip> ClipRepository::clip(std::int64_t id) const
{
    const std::optional<Row> row = m_writer->read([&](DatabaseConnection& db) {
        return db.fetchOne(QStringLiteral("SELECT * FROM clips WHERE id = ?"), { id });
    });
    if (!row) {
        return std::nullopt;
    }
    return clipFromRow(*row);
}

std::vector<ClipAsset> ClipRepository::assets(std::int64_t id) const
{
    const std::vector<Row> rows = m_writer->read([&](DatabaseConnection& db) {
        return db.fetchAll(QStringLiteral("SELECT * FROM clip_assets WHERE clip_id = ? ORDER BY id"), { id });
    });
    std::vector<ClipAsset> result;
    result.reserve(rows.size());
    for (const Row& row : rows) {
        result.push_back(assetFromRow(row));
    }
    return result;
}

std::int64_t ClipRepository::totalAssetBytes() const
{
    return m_writer
        ->read([](DatabaseConnection& db) {
            return db.fetchOneInt64(QStringLiteral("SELECT COALESCE(SUM(byte_size), 0) FROM clip_assets"));
        })
        .value_or(0);
}

int ClipRepository::count() const
{
    return m_writer
        ->read([](DatabaseConnection& db) {
            return db.fetchOneInteger(QStringLiteral("SELECT COUNT(*) FROM clips"));
        })
        .value_or(0);
}

std::vector<ClipRepository::OCRCandidate> ClipRepository::clipsNeedingOCR(int limit) const
{
    const std::vector<Row> rows = m_writer->read([&](DatabaseConnection& db) {
        return db.fetchAll(QStringLiteral(R"sql(SELECT c.id AS clip_id, a.relative_path AS path
FROM clips c JOIN clip_assets a ON a.clip_id = c.id AND a.role = 'original'
WHERE c.kind = 'image' AND c.ocr_status IN ('pending', 'none')
ORDER BY c.last_copied_at_ms DESC
LIMIT ?)sql"),
            { limit });
    });
    std::vector<OCRCandidate> result;
    result.reserve(rows.size());
    for (const Row& row : rows) {
        result.emplace_back(row.int64(u"clip_id"), row.text(u"path"));
    }
    return result;
}

QSet<QString> ClipRepository::allAssetPaths() const
{
    const QStringList paths = m_writer->read([](DatabaseConnection& db) {
        return db.fetchTexts(QStringLiteral("SELECT DISTINCT relative_path FROM clip_assets"));
    });
    return QSet<QString>(paths.begin(), paths.end());
}

ClipRepository::PruneResult ClipRepository::prune(const RetentionPolicy& policy, Date now) const
{
    const std::int64_t cutoff
        = now.addingSeconds(-double(policy.maxAgeDays) * 86'400.0).millisecondsSince1970();
    return m_writer->write([&](DatabaseConnection& db) {
        std::set<std::int64_t> chosen;
        for (const std::int64_t id : db.fetchInt64s(
                 QStringLiteral("SELECT id FROM clips WHERE is_pinned = 0 AND last_copied_at_ms < ?"),
                 { cutoff })) {
            chosen.insert(id);
        }
        for (const std::int64_t id :
            db.fetchInt64s(QStringLiteral("SELECT id FROM clips WHERE is_pinned = 0\n"
                                          "ORDER BY last_copied_at_ms DESC LIMIT -1 OFFSET ?"),
                { policy.maxUnpinnedCount })) {
            chosen.insert(id);
        }

        // The chosen ids go through a temporary table rather than one argument each: past
        // SQLite's limit on arguments the statement, and with it every prune, would fail.
        std::int64_t total = 0;
        if (chosen.empty()) {
            total = db.fetchOneInt64(QStringLiteral("SELECT COALESCE(SUM(byte_size), 0) FROM clip_assets"))
                        .value_or(0);
        } else {
            db.execute(
                QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS prune_chosen (id INTEGER PRIMARY KEY)"));
            db.execute(QStringLiteral("DELETE FROM temp.prune_chosen"));
            for (const std::int64_t id : chosen) {
                db.execute(QStringLiteral("INSERT INTO temp.prune_chosen (id) VALUES (?)"), { id });
            }
            total
                = db.fetchOneInt64(QStringLiteral("SELECT COALESCE(SUM(byte_size), 0) FROM clip_assets\n"
                                                  "WHERE clip_id NOT IN (SELECT id FROM temp.prune_chosen)"))
                      .value_or(0);
            db.execute(QStringLiteral("DELETE FROM temp.prune_chosen"));
        }

        if (total > policy.maxMediaBytes) {
            const std::vector<Row> rows
                = db.fetchAll(QStringLiteral(R"sql(SELECT c.id AS id, SUM(a.byte_size) AS bytes
FROM clips c JOIN clip_assets a ON a.clip_id = c.id
WHERE c.is_pinned = 0
GROUP BY c.id
ORDER BY c.last_copied_at_ms ASC)sql"));
            std::int64_t remainder = total;
            for (const Row& row : rows) {
                if (remainder <= policy.maxMediaBytes) {
                    break;
                }
                const std::int64_t id = row.int64(u"id");
                if (chosen.insert(id).second) {
                    remainder -= row.optionalInt64(u"bytes").value_or(0);
                }
            }
        }

        if (chosen.empty()) {
            return PruneResult {};
        }
        std::vector<std::int64_t> ids(chosen.begin(), chosen.end()); // a std::set is ascending
        QStringList orphans = deleteReturningOrphans(ids, db);
        return PruneResult { std::move(ids), std::move(orphans) };
    });
}

} // namespace plim
