#pragma once

#include "model/ClipKind.h"
#include "model/ClipSummary.h"
#include "search/FTSQueryBuilder.h"
#include "storage/ClipRepository.h"
#include "storage/DatabaseWriter.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace plim {

// Answers the history window's searches: a free text and filters become one page of summaries.
//
// Three roads: a text without any word lists the history through the repository; a text of one
// word of one character scans the 2000 most recently copied clips with LIKE (the full-text index
// keeps no one-character prefixes); everything else runs the builder's match expression on the
// full-text table and, ordered by relevance, ranks every match, however many a text of short
// prefixes ("ht", "co re") has: ranking them is the floor any full-text search pays, and leaving
// any out would lose a better match stored earlier (a bound by last copy, tried for histories
// past the retention's cap, cost more than the ranking it saved: each match read its clip's row).
// What the user typed is only ever bound as an argument: it never changes what the SQL or the
// match expression does.
//
// Immutable after construction; any number of searches may run at once from any thread, each in
// one read of the database beside the single writer. Database errors reach the caller unchanged
// (DatabaseError) and leave nothing behind.
class SearchService {
public:
    struct Query {
        enum class Ordering {
            recent, // pinned first, then latest copy first
            relevance, // best full-text rank first, then latest copy first
        };

        QString text; // as typed
        std::optional<ClipKind> kind; // only clips of this kind
        bool pinnedOnly = false;
        int limit = 0;
        int offset = 0;
        Ordering ordering = Ordering::recent;

        bool operator==(const Query&) const = default;
    };

    // How many of the most recently copied clips a one-character search looks at.
    static constexpr int likeWindow = 2000;
    // How many summaries a pinned-only listing without text looks at.
    static constexpr int pinnedListingWindow = 1000;

    SearchService(const ClipRepository& repository, FTSQueryBuilder builder);

    const std::shared_ptr<DatabaseWriter>& writer() const { return m_writer; }
    const FTSQueryBuilder& builder() const { return m_builder; }
    // Once `stop` is requested (before it starts or while it ranks its matches), the search
    // ends early and throws SearchStopped.
    std::vector<ClipSummary> search(const Query& query, const std::stop_token& stop = {}) const;

    // The page of clips matching `matchExpression` under the query's filters: by rank, then
    // latest copy first (relevance), or pinned first, then latest copy first (recent). Ranks in
    // the index first and builds summaries for the page only; the page is the one a single
    // statement ranking and summarising every match would give. A relevance page stops ranking
    // once `stop` is requested and throws SearchStopped.
    static std::vector<ClipSummary> ftsSearch(DatabaseConnection& db, const QString& matchExpression,
        const Query& query, const std::stop_token& stop = {});
    // Clips among the likeWindow most recent whose searchable text contains `escapedText`
    // (escaped by escapeForLike), pinned first, then latest copy first, whatever the ordering.
    static std::vector<ClipSummary> likeSearch(
        DatabaseConnection& db, const QString& escapedText, const Query& query);
    // The pinned entries, order kept.
    static std::vector<ClipSummary> filterPinned(std::vector<ClipSummary> summaries);

    // What of a one-character search's text goes into its LIKE pattern: no more than the builder
    // keeps of any text (maxTokens words of maxTokenLength characters), and no more than
    // maxUnitsPerCharacter UTF-16 units for each of those characters. SQLite refuses patterns
    // longer than 50,000 bytes, and a text pasted into the search field may be longer; what it
    // starts with is still searched for.
    static QString likeText(QStringView text, const FTSQueryBuilder& builder);
    static constexpr qsizetype maxUnitsPerCharacter = 4;

    // The text as a literal for LIKE … ESCAPE '\': backslash, "%" and "_" escaped with a
    // backslash. SQLite ends a LIKE pattern at its first NUL character, which would turn the rest
    // of the text into a wildcard, so NUL characters are left out.
    static QString escapeForLike(QStringView text);

private:
    std::shared_ptr<DatabaseWriter> m_writer;
    ClipRepository m_repository;
    FTSQueryBuilder m_builder;
};

std::size_t qHash(const SearchService::Query& query, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::SearchService::Query> {
    std::size_t operator()(const plim::SearchService::Query& query) const noexcept
    {
        return plim::qHash(query);
    }
};
