#pragma once

#include "storage/DatabaseConnection.h"

#include <QString>

#include <cstdint>
#include <stop_token>
#include <vector>

namespace plim {

// Which clips make up one page of a full-text search by relevance: positions [offset, offset +
// limit) when every match is ordered by rank (bm25, lower first) and then by latest copy, newest
// first, as the single statement "… ORDER BY bm25(clip_fts), c.last_copied_at_ms DESC LIMIT ?
// OFFSET ?" would order them.
//
// The matches are read once, ranks only, keeping no more of them than the page and its cut need;
// copy times are read only where ranks tie across the cut of the page. There, the newest of the
// tied clips are found by walking the index of copy times from the newest clip down while there
// are many of them (a prefix as short as "ht" ties thousands of links), or by reading each one's
// copy time while there are few. Clips copied at the same millisecond with the same rank may come
// in either order. Runs inside the caller's read, so it sees one state of the database; throws
// DatabaseError.
class RelevancePage {
public:
    struct Entry {
        std::int64_t id = 0;
        double score = 0; // bm25: lower is better

        bool operator==(const Entry&) const = default;
    };

    // `matches` is one statement that answers (clip id, bm25 score) for every match, with its
    // `arguments`. A negative offset counts as 0 and a negative limit means every match from the
    // offset on. Answers the page's clips in no particular order. Once `stop` is requested it
    // reads no further match and throws SearchStopped.
    static std::vector<Entry> find(DatabaseConnection& db, const QString& matches,
        const StatementArguments& arguments, std::int64_t offset, std::int64_t limit,
        const std::stop_token& stop = {});

    // The `count` most recently copied clips of `ids` (distinct ids of existing clips), newest
    // first; all of them when there are no more than `count`.
    static std::vector<std::int64_t> newest(
        DatabaseConnection& db, const std::vector<std::int64_t>& ids, std::size_t count);
};

} // namespace plim
