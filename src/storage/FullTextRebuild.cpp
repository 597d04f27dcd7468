#include "storage/FullTextRebuild.h"

#include "platform/Log.h"
#include "storage/DatabaseError.h"
#include "storage/Schema.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

namespace plim {

namespace {

// The new table's triggers copy a change only for clips the batches have already passed; the
// others are copied by a later batch, as they are then.
const QString& followingTriggers()
{
    static const QString triggers = QStringLiteral(R"sql(
CREATE TRIGGER clip_fts_next_ai AFTER INSERT ON clips BEGIN
    INSERT INTO clip_fts_next(rowid, searchable_text)
    SELECT new.id, new.searchable_text WHERE new.id <= (SELECT copied_through FROM clip_fts_rebuild);
END;
CREATE TRIGGER clip_fts_next_ad AFTER DELETE ON clips BEGIN
    INSERT INTO clip_fts_next(clip_fts_next, rowid, searchable_text)
    SELECT 'delete', old.id, old.searchable_text WHERE old.id <= (SELECT copied_through FROM clip_fts_rebuild);
END;
CREATE TRIGGER clip_fts_next_au AFTER UPDATE OF searchable_text ON clips BEGIN
    INSERT INTO clip_fts_next(clip_fts_next, rowid, searchable_text)
    SELECT 'delete', old.id, old.searchable_text WHERE old.id <= (SELECT copied_through FROM clip_fts_rebuild);
    INSERT INTO clip_fts_next(rowid, searchable_text)
    SELECT new.id, new.searchable_text WHERE new.id <= (SELECT copied_through FROM clip_fts_rebuild);
END;)sql");
    return triggers;
}

void swapInNewTable(DatabaseConnection& db, const FullTextRebuild::Interruption& interrupt)
{
    // Renaming a table changes only the schema, however large the table: the old one is set
    // aside whole (its triggers first, or the rename would rewrite them to follow it) and
    // emptied by later steps.
    db.execute(QStringLiteral("DROP TRIGGER clip_fts_next_ai;\n"
                              "DROP TRIGGER clip_fts_next_ad;\n"
                              "DROP TRIGGER clip_fts_next_au;\n"
                              "DROP TRIGGER clips_ai;\n"
                              "DROP TRIGGER clips_ad;\n"
                              "DROP TRIGGER clips_au;\n"
                              "ALTER TABLE clip_fts RENAME TO clip_fts_retired;"));
    if (interrupt) {
        interrupt(FullTextRebuild::Point::oldTableSetAside);
    }
    db.execute(QStringLiteral("ALTER TABLE clip_fts_next RENAME TO clip_fts;\n"
                              "DROP TABLE clip_fts_rebuild;\n")
        + Schema::fullTextTriggers());
}

bool hasRetiredFullText(DatabaseConnection& db)
{
    return db
        .fetchOneBool(QStringLiteral(
            "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'clip_fts_retired')"))
        .value_or(false);
}

// One step of emptying the table set aside by the swap: deletes a batch of the rows of its
// own tables (the index's pages, then the terms that lead to them, then the sizes of the
// clips), or drops it once they are empty, which then frees next to nothing. Dropping it whole
// would free every page of a full index in one transaction: seconds at a large history, with
// every new copy waiting. Nothing reads the table once it is set aside (no trigger writes to it
// and every search names "clip_fts"), so an index half emptied is never seen. (Where deleted
// content is overwritten, as in SQLite built for secure deletion, every freed page is written
// too, so a drop costs as much as the deletes.) Its settings and
// the two records of the index kept below id 11 (its averages and its list of segments) stay:
// SQLite opens the table through them to drop it.
bool emptyRetiredFullText(DatabaseConnection& db, int count, const FullTextRebuild::Interruption& interrupt)
{
    // The index's pages are about a database page each; a term or a clip's size is a few bytes.
    const int pages = std::max(count, 1);
    const int smallRows = pages * FullTextRebuild::smallRowsPerPage;
    const std::pair<QString, int> batches[] = {
        { QStringLiteral("DELETE FROM clip_fts_retired_data WHERE id IN "
                         "(SELECT id FROM clip_fts_retired_data WHERE id > 10 ORDER BY id LIMIT ?)"),
            pages },
        { QStringLiteral("DELETE FROM clip_fts_retired_idx WHERE (segid, term) IN "
                         "(SELECT segid, term FROM clip_fts_retired_idx ORDER BY segid, term LIMIT ?)"),
            smallRows },
        { QStringLiteral("DELETE FROM clip_fts_retired_docsize WHERE id IN "
                         "(SELECT id FROM clip_fts_retired_docsize ORDER BY id LIMIT ?)"),
            smallRows },
    };
    for (const auto& [statement, limit] : batches) {
        db.execute(statement, { limit });
        if (db.changes() > 0) {
            if (interrupt) {
                interrupt(FullTextRebuild::Point::oldRowsDeleted);
            }
            return false;
        }
    }
    db.execute(QStringLiteral("DROP TABLE clip_fts_retired"));
    if (interrupt) {
        interrupt(FullTextRebuild::Point::oldTableDropped);
    }
    return true;
}

} // namespace

void FullTextRebuild::begin(DatabaseConnection& db, const QString& options)
{
    db.execute(QStringLiteral("CREATE VIRTUAL TABLE clip_fts_next USING fts5(\n"
                              "    searchable_text,\n"
                              "    content='clips', content_rowid='id',\n"
                              "    tokenize='unicode61', %1\n"
                              ");\n"
                              "CREATE TABLE clip_fts_rebuild (copied_through INTEGER);\n"
                              "INSERT INTO clip_fts_rebuild (copied_through) VALUES (NULL);")
                   .arg(options)
        + followingTriggers());
    // (With an earlier rebuild's old table still there, the steps empty that one first.)
    if (!db.fetchOneBool(QStringLiteral("SELECT EXISTS(SELECT 1 FROM clips)")).value_or(false)
        && !hasRetiredFullText(db)) {
        swapInNewTable(db, {});
        // An index that never held a clip goes at once; one left by clips since deleted may
        // still be large, and is emptied in the background like any other.
        if (!db.fetchOneBool(QStringLiteral("SELECT EXISTS(SELECT 1 FROM clip_fts_retired_data WHERE id > 10)"))
                 .value_or(false)) {
            db.execute(QStringLiteral("DROP TABLE clip_fts_retired"));
        }
    }
}

bool FullTextRebuild::isCopying(DatabaseConnection& db)
{
    return db
        .fetchOneBool(QStringLiteral(
            "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'clip_fts_rebuild')"))
        .value_or(false);
}

bool FullTextRebuild::isPending(DatabaseConnection& db)
{
    return isCopying(db) || hasRetiredFullText(db);
}

bool FullTextRebuild::step(DatabaseConnection& db, int count, const Interruption& interrupt)
{
    // An earlier swap's old table goes first: the next swap sets the present one aside under
    // the same name.
    if (hasRetiredFullText(db)) {
        return emptyRetiredFullText(db, count, interrupt) && !isCopying(db);
    }
    if (!isCopying(db)) {
        return true;
    }
    const std::optional<std::int64_t> copied
        = db.fetchOneInt64(QStringLiteral("SELECT copied_through FROM clip_fts_rebuild"));
    // NULL compares as nothing: before the first batch every clip lies above the mark.
    const StatementArguments above = copied ? StatementArguments { *copied } : StatementArguments {};
    const QString abovePart = copied ? QStringLiteral("id > ?") : QStringLiteral("1");
    StatementArguments arguments = above;
    arguments.emplace_back(std::max(count, 1));
    const std::optional<Row> batch = db.fetchOne(
        QStringLiteral("SELECT max(id) AS last, COUNT(*) AS copying FROM (SELECT id FROM clips WHERE %1 ORDER BY id LIMIT ?)")
            .arg(abovePart),
        arguments);
    const std::int64_t copying = batch ? batch->int64(u"copying") : 0;
    if (copying > 0) {
        const std::int64_t last = batch->int64(u"last");
        arguments.back() = last;
        db.execute(QStringLiteral("INSERT INTO clip_fts_next (rowid, searchable_text)\n"
                                  "SELECT id, searchable_text FROM clips WHERE %1 AND id <= ? ORDER BY id")
                       .arg(abovePart),
            arguments);
        if (interrupt) {
            interrupt(Point::batchCopied);
        }
        db.execute(QStringLiteral("UPDATE clip_fts_rebuild SET copied_through = ?"), { last });
    }
    // A batch that found room to spare copied the last clips: the swap follows in the same
    // transaction, so clips copied meanwhile cannot keep the rebuild going forever. The old
    // table is emptied by the steps after it.
    if (copying < count) {
        swapInNewTable(db, interrupt);
    }
    return false;
}

bool FullTextRebuild::run(
    DatabaseWriter& writer, const std::stop_token& stop, std::chrono::milliseconds rest, int count)
{
    std::mutex mutex;
    std::condition_variable_any resting;
    if (!writer.read([](DatabaseConnection& db) { return isPending(db); })) {
        return true;
    }
    while (!stop.stop_requested()) {
        if (writer.write([&](DatabaseConnection& db) { return step(db, count); })) {
            return true;
        }
        std::unique_lock lock(mutex);
        resting.wait_for(lock, stop, rest, [] { return false; });
    }
    return false;
}

FullTextRebuild::FullTextRebuild(std::shared_ptr<DatabaseWriter> writer, Log& log)
    : m_thread([this, writer = std::move(writer), &log](const std::stop_token& stop) {
        bool done = false;
        try {
            done = run(*writer, stop);
        } catch (const std::exception& error) {
            Logger(log, QStringLiteral("database"))
                .error(QStringLiteral("the full-text index could not be rebuilt: %1")
                           .arg(QString::fromUtf8(error.what())));
        }
        std::lock_guard lock(m_mutex);
        m_done = done;
        m_running = false;
        m_ended.notify_all();
    })
{
}

FullTextRebuild::~FullTextRebuild() = default;

bool FullTextRebuild::wait()
{
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return !m_running; });
    return m_done;
}

} // namespace plim
