// The reading operations and the pruning of ClipRepository.
#include "storage/ClipRepository.h"

#include "storage/JsonIdList.h"

#include <QHash>

#include <algorithm>
#include <set>

namespace plim {

std::vector<ClipSummary> ClipRepository::summaries(std::optional<ClipKind> kind, int limit, int offset) const
{
    // The page is chosen first, from the index alone, and only its rows are built: sorting
    // finished summary rows would compute the preview and the asset look-ups of every clip
    // before the cut, and even sorting the page's own summary rows again costs more than
    // reading them (SQLite's sorter copies each whole row into fresh memory).
    QString page = QStringLiteral("SELECT id FROM clips");
    StatementArguments arguments;
    if (kind) {
        page += QStringLiteral(" WHERE kind = ?");
        arguments.emplace_back(toRaw(*kind));
    }
    page += QStringLiteral(" ORDER BY is_pinned DESC, last_copied_at_ms DESC LIMIT ? OFFSET ?");
    arguments.emplace_back(limit);
    arguments.emplace_back(offset);
    return m_writer->read([&](DatabaseConnection& db) { return summariesInOrder(db, db.fetchInt64s(page, arguments)); });
}

std::vector<ClipSummary> ClipRepository::summariesOf(DatabaseConnection& db, std::vector<std::int64_t> ids)
{
    if (ids.empty()) {
        return {};
    }
    // The clips of a page lie scattered over a long history's table. Asked for in rowid order,
    // SQLite walks the table's pages in file order, each once, and neighbouring clips share
    // their leaf and interior pages: a page of a million-clip history reads about a third faster
    // than in the page's own order. json_each walks the list in order and CROSS JOIN keeps it
    // the outer loop.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return fetchSummaries(db,
        QStringLiteral("SELECT ") + indexedSummaryColumns()
            + QStringLiteral("\nFROM json_each(?) page\nCROSS JOIN clips c ON c.id = page.value"),
        { jsonIdList(ids) }, ids.size());
}

std::vector<ClipSummary> ClipRepository::summariesInOrder(DatabaseConnection& db, const std::vector<std::int64_t>& ids)
{
    std::vector<ClipSummary> summaries = summariesOf(db, ids);
    QHash<std::int64_t, std::size_t> position;
    position.reserve(qsizetype(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        position.insert(ids[i], i);
    }
    std::sort(summaries.begin(), summaries.end(), [&](const ClipSummary& a, const ClipSummary& b) {
        return position.value(a.id) < position.value(b.id);
    });
    return summaries;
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
