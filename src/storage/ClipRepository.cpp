/*
 * Writes clips and their asset rows to SQLite, merges repeated content into the row already there,
 * and works out which asset paths become free when clips go. Each public operation hands one
 * lambda to the shared writer, so its reads and writes form a single transaction. Both deletions
 * end in deleteReturningOrphans, which runs on the connection it is given and opens no transaction
 * of its own. The searchable text is derived from the other columns: insert builds it without
 * recognised text, and updateOCR rebuilds it once there is some.
 */
#include "storage/ClipRepository.h"

#include "model/SearchableText.h"
#include "storage/AppDatabase.h"

#include <QHash>

namespace plim {

namespace {

// Bounded so that a statement never holds more placeholders than SQLite allows.
constexpr std::size_t deletionPieceSize = 500;
// Up to this many freed paths are looked up one by one; more go through one set query.
constexpr qsizetype pathsCheckedOneByOne = 8;

// Builds the inside of an IN (...) list: 3 gives "?,?,?", 0 gives an empty string. The count must
// equal the number of arguments bound with it.
QString placeholders(std::size_t count)
{
    QString list;
    list.reserve(qsizetype(count * 2));
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            list.append(u',');
        }
        list.append(u'?');
    }
    return list;
}

} // namespace

ClipRepository::ClipRepository(std::shared_ptr<DatabaseWriter> writer)
    : m_writer(std::move(writer))
{
}

ClipRepository::ClipRepository(const AppDatabase& database)
    : ClipRepository(database.writer())
{
}

ClipRepository::InsertOutcome ClipRepository::insert(const NewClip& clip) const
{
    // One value fills both time columns of a new row, so it starts with equal creation and last
    // copy times.
    const std::int64_t milliseconds = clip.copiedAt.millisecondsSince1970();
    // Pure work done before the transaction, so the single writer is held only for the SQL.
    const std::optional<QStringList> fileNames = clip.structured ? clip.structured->fileNames : std::nullopt;
    // The second argument is the recognised text, absent here just as ocr_text is written as NULL
    // below.
    const QString searchableText = SearchableText::build(clip.textContent, std::nullopt, clip.selectedText,
        fileNames, clip.sourceTitle, clip.sourceURL, clip.pdfSection, clip.selector);
    const std::optional<QString> structuredJSON
        = clip.structured ? clip.structured->jsonString() : std::nullopt;

    // The look-up and the insert share one transaction, so two threads storing the same content
    // cannot both miss the existing row and add two.
    return m_writer->write([&](DatabaseConnection& db) {
        const std::optional<std::int64_t> existing = db.fetchOneInt64(
            QStringLiteral(
                "SELECT id FROM clips WHERE content_hash = ? ORDER BY last_copied_at_ms DESC LIMIT 1"),
            { clip.contentHash });
        if (existing) {
            // MAX keeps a late arrival from moving the clip back: with 2000 stored, a copy at 1500
            // leaves 2000 but still raises the count.
            db.execute(QStringLiteral("UPDATE clips SET last_copied_at_ms = MAX(last_copied_at_ms, ?), "
                                      "copy_count = copy_count + 1 WHERE id = ?"),
                { milliseconds, *existing });
            return InsertOutcome::deduplicated(*existing);
        }
        db.execute(QStringLiteral(R"sql(INSERT INTO clips (
    uuid, kind, source_bundle, source_title, source_url,
    text_content, ocr_text, selected_text, selector,
    pdf_page, pdf_section, structured_json, searchable_text,
    content_hash, created_at_ms, last_copied_at_ms, is_pinned, ocr_status
) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?))sql"),
            { clip.uuid.toString(QUuid::WithoutBraces).toUpper(), toRaw(clip.kind), clip.sourceBundle,
                clip.sourceTitle, clip.sourceURL, clip.textContent, clip.selectedText, clip.selector,
                clip.pdfPage, clip.pdfSection, structuredJSON, searchableText, clip.contentHash, milliseconds,
                milliseconds, toRaw(clip.ocrStatus) });
        // Read before the asset inserts, since each of those moves the connection's last row id on
        // to an asset row.
        const std::int64_t id = db.lastInsertedRowID();
        for (const NewClipAsset& asset : clip.assets) {
            db.execute(QStringLiteral(R"sql(INSERT OR IGNORE INTO clip_assets (
    clip_id, role, mime_type, relative_path, content_hash,
    byte_size, pixel_width, pixel_height
) VALUES (?, ?, ?, ?, ?, ?, ?, ?))sql"),
                { id, toRaw(asset.role), asset.mimeType, asset.relativePath, asset.contentHash,
                    asset.byteSize, asset.pixelWidth, asset.pixelHeight });
        }
        return InsertOutcome::inserted(id);
    });
}

void ClipRepository::touch(std::int64_t id, Date at) const
{
    m_writer->write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clips SET last_copied_at_ms = ? WHERE id = ?"),
            { at.millisecondsSince1970(), id });
    });
}

void ClipRepository::setPinned(std::int64_t id, bool pinned) const
{
    m_writer->write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clips SET is_pinned = ? WHERE id = ?"), { pinned ? 1 : 0, id });
    });
}

QStringList ClipRepository::deleteClip(std::int64_t id) const
{
    return m_writer->write([&](DatabaseConnection& db) { return deleteReturningOrphans({ id }, db); });
}

QStringList ClipRepository::deleteAll(PinnedClips pinned) const
{
    // The ids are chosen in the transaction that deletes them, so a clip pinned or added by
    // another thread cannot slip in between.
    return m_writer->write([&](DatabaseConnection& db) {
        const std::vector<std::int64_t> ids = db.fetchInt64s(pinned == PinnedClips::included
                ? QStringLiteral("SELECT id FROM clips")
                : QStringLiteral("SELECT id FROM clips WHERE is_pinned = 0"));
        return deleteReturningOrphans(ids, db);
    });
}

// Collects the paths piece by piece while deleting, then keeps those that no remaining row names.
// That check comes after the last piece, so a path shared by two deleted clips in different pieces
// still counts as free.
QStringList ClipRepository::deleteReturningOrphans(
    const std::vector<std::int64_t>& ids, DatabaseConnection& db)
{
    // The paths the deleted clips named, each at the place of the last piece that named it: the
    // piece after which no deleted clip names it any more.
    QStringList candidates;
    QHash<QString, qsizetype> lastPiece;
    // 1200 ids make pieces of 500, 500 and 200; with no ids the loop is skipped and the result is
    // empty.
    for (std::size_t start = 0, piece = 0; start < ids.size(); start += deletionPieceSize, ++piece) {
        const std::size_t count = std::min(deletionPieceSize, ids.size() - start);
        const StatementArguments arguments(
            ids.begin() + std::ptrdiff_t(start), ids.begin() + std::ptrdiff_t(start + count));
        const QString list = placeholders(count);
        // Must run before the delete, while the asset rows can still be found through these clip
        // ids.
        const QStringList paths = db.fetchTexts(
            QStringLiteral("SELECT DISTINCT relative_path FROM clip_assets WHERE clip_id IN (") + list + u')',
            arguments);
        db.execute(QStringLiteral("DELETE FROM clips WHERE id IN (") + list + u')', arguments);
        for (const QString& path : paths) {
            candidates.append(path);
            // A later piece overwrites the earlier position. Candidates a, b, a leave a at 2 and b
            // at 1, so the loop below drops the first a and yields b, a.
            lastPiece.insert(path, candidates.size() - 1);
        }
    }
    QStringList unique;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (lastPiece.value(candidates[i]) == i) {
            unique.append(candidates[i]);
        }
    }
    if (unique.size() <= pathsCheckedOneByOne) {
        QStringList orphans;
        for (const QString& path : std::as_const(unique)) {
            const bool stillNamed
                = db.fetchOneBool(
                        QStringLiteral("SELECT EXISTS(SELECT 1 FROM clip_assets WHERE relative_path = ?)"),
                        { path })
                      .value_or(false);
            if (!stillNamed) {
                orphans.append(path);
            }
        }
        return orphans;
    }
    // No index covers relative_path, so asking path by path scans the asset table once per path:
    // minutes for a large prune, all the while holding the only writer. One statement does it
    // with a single pass.
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS orphan_candidates "
                              "(position INTEGER PRIMARY KEY, path TEXT NOT NULL)"));
    // The temporary table outlives the transaction on this connection, and positions start at 0
    // each time, so leftover rows would collide with the primary key.
    db.execute(QStringLiteral("DELETE FROM temp.orphan_candidates"));
    for (qsizetype i = 0; i < unique.size(); ++i) {
        db.execute(QStringLiteral("INSERT INTO temp.orphan_candidates (position, path) VALUES (?, ?)"),
            { i, unique[i] });
    }
    // Sorting by position gives the same order as the one-by-one branch, so the size of the
    // deletion doesn't affect it.
    const QStringList orphans = db.fetchTexts(QStringLiteral(
        "SELECT path FROM temp.orphan_candidates WHERE path NOT IN (SELECT relative_path FROM clip_assets) "
        "ORDER BY position"));
    db.execute(QStringLiteral("DELETE FROM temp.orphan_candidates"));
    return orphans;
}

void ClipRepository::markOCRPending(std::int64_t id) const
{
    m_writer->write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clips SET ocr_status = 'pending' WHERE id = ?"), { id });
    });
}

// Reads the stored row and writes the new text inside one transaction, so the searchable text is
// built from the fields as they stand at that moment.
void ClipRepository::updateOCR(std::int64_t id, const std::optional<QString>& text, OCRStatus status) const
{
    m_writer->write([&](DatabaseConnection& db) {
        const std::optional<Row> row
            = db.fetchOne(QStringLiteral("SELECT * FROM clips WHERE id = ?"), { id });
        // The clip may have been deleted before its result arrived; then nothing is written.
        if (!row) {
            return;
        }
        const Clip stored = clipFromRow(*row);
        const std::optional<ClipStructuredPayload> payload = stored.structured();
        // Takes the new `text`, not the stored one, which this update replaces. The other fields
        // follow the same order as in insert, so what was searchable before stays so.
        const QString searchableText = SearchableText::build(stored.textContent, text, stored.selectedText,
            payload ? payload->fileNames : std::nullopt, stored.sourceTitle, stored.sourceURL,
            stored.pdfSection, stored.selector);
        db.execute(
            QStringLiteral("UPDATE clips SET ocr_text = ?, ocr_status = ?, searchable_text = ? WHERE id = ?"),
            { text, toRaw(status), searchableText, id });
    });
}

} // namespace plim
