#include "search/SearchService.h"

#include "model/Hasher.h"
#include "model/RawEnum.h"
#include "model/TextHelpers.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <utility>

namespace plim {

namespace {

std::vector<ClipSummary> summariesOf(const std::vector<Row>& rows)
{
    std::vector<ClipSummary> result;
    result.reserve(rows.size());
    for (const Row& row : rows) {
        result.push_back(ClipRepository::summaryFromRow(row));
    }
    return result;
}

// The kind and pinned conditions shared by both queries.
void appendFilters(QString& sql, StatementArguments& arguments, const SearchService::Query& query)
{
    if (query.kind) {
        sql += QStringLiteral(" AND c.kind = ?");
        arguments.emplace_back(toRaw(*query.kind));
    }
    if (query.pinnedOnly) {
        sql += QStringLiteral(" AND c.is_pinned = 1");
    }
}

StatementArguments joined(StatementArguments arguments, const StatementArguments& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// How many matches past the cut the ranking fetches to see where the tie with the last ranked
// one ends; when the tie goes on past them, the ranking runs again with eight times as many.
constexpr std::int64_t tieAllowance = 64;

double scoreOf(const Row& row)
{
    return row.value(u"score").toDouble().value_or(0);
}

// The ids as one statement argument, whatever their number: a JSON array for json_each.
QString idArray(const std::vector<std::int64_t>& ids)
{
    QString list;
    list.reserve(qsizetype(ids.size()) * 8 + 2);
    list += u'[';
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            list += u',';
        }
        list += QString::number(ids[i]);
    }
    list += u']';
    return list;
}

// The summaries of the clips `ids`, in no particular order.
std::vector<ClipSummary> summariesOfClips(DatabaseConnection& db, const std::vector<std::int64_t>& ids)
{
    if (ids.empty()) {
        return {};
    }
    return summariesOf(db.fetchAll(QStringLiteral("SELECT ") + ClipRepository::summaryColumns()
            + QStringLiteral("\nFROM json_each(?) page\nJOIN clips c ON c.id = page.value"),
        { idArray(ids) }));
}

// The ids of a page by relevance, with the rank of each (lower is better), in no order.
struct RankedPage {
    std::vector<std::int64_t> ids;
    QHash<std::int64_t, double> scores;
};

// The clips on the page of `limit` (negative: all) after `offset`, by rank and then newest copy.
// The best offset + limit matches by rank are found with every match tied with the last of
// them, since of two equally ranked clips the newer comes first and so may come from past the
// cut; only those candidates' copy times are read.
RankedPage rankedPage(DatabaseConnection& db, const QString& filters, const StatementArguments& arguments,
    std::int64_t offset, std::int64_t limit)
{
    const bool limited = limit >= 0;
    const QString sql
        = (filters.isEmpty() ? u"SELECT clip_fts.rowid AS id, bm25(clip_fts) AS score FROM clip_fts\n"
                               "WHERE clip_fts MATCH ?"_qs
                             : u"SELECT c.id AS id, bm25(clip_fts) AS score FROM clip_fts\n"
                               "CROSS JOIN clips c ON c.id = clip_fts.rowid\nWHERE clip_fts MATCH ?"_qs
                      + filters)
        + u" ORDER BY score LIMIT ?"_qs;
    const std::int64_t wanted = limited ? offset + limit : -1;
    std::int64_t fetch = limited ? wanted + tieAllowance : -1;
    std::vector<Row> ranked;
    for (;;) {
        ranked = db.fetchAll(sql, joined(arguments, { fetch }));
        if (fetch < 0 || std::int64_t(ranked.size()) < fetch
            || scoreOf(ranked[std::size_t(fetch - 1)]) != scoreOf(ranked[std::size_t(wanted - 1)])) {
            break;
        }
        fetch = wanted + (fetch - wanted) * 8;
    }

    RankedPage page;
    const bool cut = limited && std::int64_t(ranked.size()) >= wanted;
    const double cutScore = cut ? scoreOf(ranked[std::size_t(wanted - 1)]) : 0;
    for (const Row& row : ranked) {
        const double score = scoreOf(row);
        if (cut && score > cutScore) {
            break;
        }
        const std::int64_t id = row.int64(u"id");
        page.scores.insert(id, score);
        page.ids.push_back(id);
    }

    // More candidates than the page holds (a later page, or a long tie at the cut): their copy
    // times pick the page before any summary is built.
    const auto first = std::min(page.ids.size(), std::size_t(offset));
    const auto last = limited ? std::min(page.ids.size(), first + std::size_t(limit)) : page.ids.size();
    if (first > 0 || last < page.ids.size()) {
        std::vector<std::pair<std::int64_t, std::int64_t>> timed; // id, last copy
        for (const Row& row : db.fetchAll(u"SELECT c.id AS id, c.last_copied_at_ms AS at\n"
                                          "FROM json_each(?) page\nJOIN clips c ON c.id = page.value"_qs,
                 { idArray(page.ids) })) {
            timed.emplace_back(row.int64(u"id"), row.int64(u"at"));
        }
        std::sort(timed.begin(), timed.end(), [&](const auto& a, const auto& b) {
            const double scoreA = page.scores.value(a.first);
            const double scoreB = page.scores.value(b.first);
            return scoreA != scoreB ? scoreA < scoreB : a.second > b.second;
        });
        page.ids.clear();
        for (std::size_t i = first; i < std::min(last, timed.size()); ++i) {
            page.ids.push_back(timed[i].first);
        }
    }
    return page;
}

} // namespace

SearchService::SearchService(const ClipRepository& repository, FTSQueryBuilder builder)
    : m_writer(repository.writer())
    , m_repository(repository)
    , m_builder(builder)
{
}

std::vector<ClipSummary> SearchService::search(const Query& query) const
{
    const QString text = trimmedOrNil(query.text).value_or(QString());
    const std::optional<QString> match = m_builder.matchExpression(text);
    if (!match) {
        if (query.pinnedOnly) {
            return filterPinned(m_repository.summaries(query.kind, pinnedListingWindow, 0));
        }
        return m_repository.summaries(query.kind, query.limit, query.offset);
    }
    if (m_builder.isSingleShortToken(text)) {
        const QString escaped = escapeForLike(text);
        return m_writer->read([&](DatabaseConnection& db) { return likeSearch(db, escaped, query); });
    }
    return m_writer->read([&](DatabaseConnection& db) { return ftsSearch(db, *match, query); });
}

std::vector<ClipSummary> SearchService::ftsSearch(
    DatabaseConnection& db, const QString& matchExpression, const Query& query)
{
    // Ranking every match is the floor any full-text search pays; reading the clip row and
    // building the summary of every match is not, and costs many times that floor for a common
    // word. So the page is found first, from the index alone when no filter needs the clip row,
    // and summaries are built for the page only. The result is the page of the one statement
    //   SELECT <summary columns> FROM clip_fts JOIN clips c … WHERE clip_fts MATCH ? <filters>
    //   ORDER BY <ordering> LIMIT ? OFFSET ?
    // and all statements run in the caller's one read, on one state of the database.
    if (query.limit == 0) {
        return {};
    }
    const std::int64_t offset = std::max(query.offset, 0);
    QString filters;
    StatementArguments arguments { matchExpression };
    appendFilters(filters, arguments, query);

    // The matches are always read first (CROSS JOIN keeps that order): left to itself the planner
    // may walk a kind's clips in page order through their index and ask the full-text table about
    // each one, which for a rare word reads the whole history.
    if (query.ordering == Query::Ordering::recent) {
        const std::vector<std::int64_t> page = db.fetchInt64s(
            u"SELECT c.id AS id FROM clip_fts\nCROSS JOIN clips c ON c.id = clip_fts.rowid\nWHERE clip_fts MATCH ?"_qs
                + filters + u" ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ? OFFSET ?"_qs,
            joined(arguments, { query.limit, offset }));
        QHash<std::int64_t, qsizetype> position;
        for (qsizetype i = 0; i < qsizetype(page.size()); ++i) {
            position.insert(page[std::size_t(i)], i);
        }
        std::vector<ClipSummary> summaries = summariesOfClips(db, page);
        std::sort(summaries.begin(), summaries.end(), [&](const ClipSummary& a, const ClipSummary& b) {
            return position.value(a.id) < position.value(b.id);
        });
        return summaries;
    }

    const RankedPage page = rankedPage(db, filters, arguments, offset, query.limit);
    std::vector<ClipSummary> summaries = summariesOfClips(db, page.ids);
    std::sort(summaries.begin(), summaries.end(), [&](const ClipSummary& a, const ClipSummary& b) {
        const double scoreA = page.scores.value(a.id);
        const double scoreB = page.scores.value(b.id);
        return scoreA != scoreB ? scoreA < scoreB : a.lastCopiedAt > b.lastCopiedAt;
    });
    return summaries;
}

std::vector<ClipSummary> SearchService::likeSearch(
    DatabaseConnection& db, const QString& escapedText, const Query& query)
{
    QString sql = QStringLiteral("SELECT ") + ClipRepository::summaryColumns()
        + QStringLiteral("\nFROM (SELECT * FROM clips ORDER BY last_copied_at_ms DESC LIMIT ?) c\n"
                         "WHERE c.searchable_text LIKE ? ESCAPE '\\'");
    StatementArguments arguments { likeWindow, QStringLiteral("%") + escapedText + u'%' };
    appendFilters(sql, arguments, query);
    sql += QStringLiteral(" ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ? OFFSET ?");
    arguments.emplace_back(query.limit);
    arguments.emplace_back(query.offset);
    return summariesOf(db.fetchAll(sql, arguments));
}

std::vector<ClipSummary> SearchService::filterPinned(std::vector<ClipSummary> summaries)
{
    std::erase_if(summaries, [](const ClipSummary& summary) { return !summary.isPinned; });
    return summaries;
}

QString SearchService::escapeForLike(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == u'\0') {
            continue;
        }
        if (c == u'\\' || c == u'%' || c == u'_') {
            escaped += u'\\';
        }
        escaped += c;
    }
    return escaped;
}

std::size_t qHash(const SearchService::Query& query, std::size_t seed) noexcept
{
    return Hasher(seed)
        .add(query.text)
        .add(query.kind)
        .add(query.pinnedOnly)
        .add(query.limit)
        .add(query.offset)
        .add(query.ordering)
        .result();
}

} // namespace plim
