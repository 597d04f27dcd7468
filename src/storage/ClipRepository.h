#pragma once

#include "model/Clip.h"
#include "model/ClipAsset.h"
#include "model/ClipKind.h"
#include "model/ClipSummary.h"
#include "model/Date.h"
#include "model/NewClip.h"
#include "model/OCRStatus.h"
#include "model/RetentionPolicy.h"
#include "storage/DatabaseWriter.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

class AppDatabase;

// The only code that writes the clip tables of the history database. It never touches files:
// every deleting operation returns the relative paths that no clip_assets row references any
// more, and the caller removes those files through the asset store.
//
// Every writing operation is exactly one write transaction of the database (all its statements
// commit together or not at all), every reading operation one read (one consistent state of
// the database). All calls are synchronous, may come from any thread at the same time, and
// throw DatabaseError unchanged. An id that names no clip is no error. Times are stored as
// milliseconds since 1970, rounded half away from zero.
class ClipRepository {
public:
    struct InsertOutcome {
        enum class Kind {
            inserted, // a new row was written
            deduplicated, // the newest row with the same content hash was bumped instead
        };
        Kind kind = Kind::inserted;
        std::int64_t id = 0;

        static InsertOutcome inserted(std::int64_t id) { return { Kind::inserted, id }; }
        static InsertOutcome deduplicated(std::int64_t id) { return { Kind::deduplicated, id }; }
        bool operator==(const InsertOutcome&) const = default;
    };

    struct PruneResult {
        std::vector<std::int64_t> deletedClipIDs; // ascending
        QStringList orphanedAssetPaths;
        bool operator==(const PruneResult&) const = default;
    };

    // A clip of kind "image" waiting for text recognition, with the path of one original.
    using OCRCandidate = std::pair<std::int64_t, QString>;

    explicit ClipRepository(std::shared_ptr<DatabaseWriter> writer);
    explicit ClipRepository(const AppDatabase& database);

    const std::shared_ptr<DatabaseWriter>& writer() const { return m_writer; }

    // --- Storing and updating

    // Stores `clip` with its assets, or, when a clip with the same content hash exists, bumps the
    // most recently copied one (copy count + 1, last copy time moved forward, never back) and
    // drops the new clip's fields and assets. An asset repeating an earlier one's role and path
    // is skipped.
    InsertOutcome insert(const NewClip& clip) const;
    // Sets the last copy time, also to an earlier one; the copy count stays.
    void touch(std::int64_t id, Date at) const;
    void setPinned(std::int64_t id, bool pinned) const;
    QStringList deleteClip(std::int64_t id) const;
    // Every clip, or every unpinned one.
    enum class PinnedClips { included, excluded };
    QStringList deleteAll(PinnedClips pinned) const;
    void markOCRPending(std::int64_t id) const;
    // Stores the recognised text (absent: NULL) and state, and rebuilds the searchable text.
    void updateOCR(std::int64_t id, const std::optional<QString>& text, OCRStatus status) const;

    // Deletes the clips `ids` inside the caller's write transaction, 500 at a time, and answers
    // the paths they named that no row names any more, each once.
    static QStringList deleteReturningOrphans(const std::vector<std::int64_t>& ids, DatabaseConnection& db);

    // --- Queries and pruning

    // Pinned clips first, then by latest copy, newest first.
    std::vector<ClipSummary> summaries(std::optional<ClipKind> kind, int limit, int offset) const;
    std::optional<Clip> clip(std::int64_t id) const;
    // Ordered by asset id.
    std::vector<ClipAsset> assets(std::int64_t id) const;
    // Over all asset rows: a file that two rows name counts twice.
    std::int64_t totalAssetBytes() const;
    int count() const;
    // Image clips whose recognition is "none" or "pending", newest copy first, one pair per
    // original asset; `limit` counts pairs.
    std::vector<OCRCandidate> clipsNeedingOCR(int limit) const;
    // Deletes the unpinned clips that are older than the policy's age, beyond its count, or
    // (oldest copy first) needed to bring the media total under its size.
    PruneResult prune(const RetentionPolicy& policy, Date now) const;
    QSet<QString> allAssetPaths() const;

    // --- Row readers

    // The column list of every query that gives ClipSummary rows, for the alias `c` of clips.
    static const QString& summaryColumns();
    // The same columns, giving the same values, with their picture look-ups held to the small
    // indexes made for them: what the program's own pages select. A page of a long history
    // reads several times fewer pages through them.
    static const QString& indexedSummaryColumns();
    static Clip clipFromRow(const Row& row);
    static ClipSummary summaryFromRow(const Row& row);
    // The summaries of a query whose columns are summaryColumns(), in its order and nothing
    // else, each read as summaryFromRow() reads it but straight from the statement, without
    // building a Row per clip: for pages of many clips. `expectedRows` sizes the result ahead.
    // Throws DatabaseError, also when the query answers other columns.
    static std::vector<ClipSummary> fetchSummaries(DatabaseConnection& db, const QString& sql,
        const StatementArguments& arguments, std::size_t expectedRows = 0);
    static ClipAsset assetFromRow(const Row& row);
    // The summaries of the clips `ids`, in their order, inside the caller's read; clips that do
    // not exist are left out. Throws DatabaseError.
    static std::vector<ClipSummary> summariesInOrder(DatabaseConnection& db, const std::vector<std::int64_t>& ids);
    // The same summaries, each clip once, in the order of their ids: for callers that order the
    // page themselves.
    static std::vector<ClipSummary> summariesOf(DatabaseConnection& db, std::vector<std::int64_t> ids);

private:
    std::shared_ptr<DatabaseWriter> m_writer;
};

} // namespace plim
