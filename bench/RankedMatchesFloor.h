#pragma once

#include "search/SearchService.h"
#include "storage/DatabaseConnection.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace plim::bench {

// The bare statement ranking what the search service ranks for a text by relevance, with its
// arguments: every match, or, where the service bounds the text in a history longer than its
// window, the pinned matches and those last copied since the window's start. The start is read
// here, before any timing: the statement alone is the floor.
struct RankedMatchesFloor {
    QString sql;
    StatementArguments arguments;
    bool bound = false;

    static RankedMatchesFloor of(DatabaseConnection& db, const SearchService& service, const QString& text,
        const QString& matchExpression, int pageRows)
    {
        const std::optional<std::int64_t> since = service.isBoundInLongHistories(text)
            ? SearchService::unpinnedWindowStart(db, SearchService::unpinnedRankingWindow)
            : std::nullopt;
        if (!since) {
            return { u"SELECT rowid FROM clip_fts WHERE clip_fts MATCH ? ORDER BY bm25(clip_fts) LIMIT ?"_qs,
                { matchExpression, pageRows }, false };
        }
        return { u"SELECT c.id FROM clip_fts CROSS JOIN clips c ON c.id = clip_fts.rowid WHERE clip_fts "
                 "MATCH ? AND (c.is_pinned = 1 OR c.last_copied_at_ms >= ?) ORDER BY bm25(clip_fts) LIMIT ?"_qs,
            { matchExpression, *since, pageRows }, true };
    }
};

} // namespace plim::bench
