#include "search/SearchService.h"

#include "model/Hasher.h"
#include "model/RawEnum.h"
#include "model/TextHelpers.h"
#include "search/RelevancePage.h"
#include "search/SearchStopped.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <utility>

namespace plim {

namespace {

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

} // namespace

SearchService::SearchService(const ClipRepository& repository, FTSQueryBuilder builder)
    : m_writer(repository.writer())
    , m_repository(repository)
    , m_builder(builder)
{
}

std::vector<ClipSummary> SearchService::search(const Query& query, const std::stop_token& stop) const
{
    if (stop.stop_requested()) {
        throw SearchStopped();
    }
    const QString text = trimmedOrNil(query.text).value_or(QString());
    const std::optional<QString> match = m_builder.matchExpression(text);
    if (!match) {
        if (query.pinnedOnly) {
            return filterPinned(m_repository.summaries(query.kind, pinnedListingWindow, 0));
        }
        return m_repository.summaries(query.kind, query.limit, query.offset);
    }
    if (m_builder.isSingleShortToken(text)) {
        const QString escaped = escapeForLike(likeText(text, m_builder));
        return m_writer->read([&](DatabaseConnection& db) { return likeSearch(db, escaped, query); });
    }
    return m_writer->read([&](DatabaseConnection& db) { return ftsSearch(db, *match, query, stop); });
}

std::vector<ClipSummary> SearchService::ftsSearch(DatabaseConnection& db, const QString& matchExpression,
    const Query& query, const std::stop_token& stop)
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
        return ClipRepository::summariesInOrder(db, page);
    }

    const QString matches = filters.isEmpty()
        ? u"SELECT rowid, bm25(clip_fts) FROM clip_fts WHERE clip_fts MATCH ?"_qs
        : u"SELECT c.id, bm25(clip_fts) FROM clip_fts\n"
          "CROSS JOIN clips c ON c.id = clip_fts.rowid\nWHERE clip_fts MATCH ?"_qs
            + filters;
    const std::vector<RelevancePage::Entry> page
        = RelevancePage::find(db, matches, arguments, offset, query.limit, stop);
    QHash<std::int64_t, double> scores;
    std::vector<std::int64_t> ids;
    scores.reserve(qsizetype(page.size()));
    ids.reserve(page.size());
    for (const RelevancePage::Entry& entry : page) {
        scores.insert(entry.id, entry.score);
        ids.push_back(entry.id);
    }
    std::vector<ClipSummary> summaries = ClipRepository::summariesOf(db, std::move(ids));
    std::sort(summaries.begin(), summaries.end(), [&](const ClipSummary& a, const ClipSummary& b) {
        const double scoreA = scores.value(a.id);
        const double scoreB = scores.value(b.id);
        return scoreA != scoreB ? scoreA < scoreB : a.lastCopiedAt > b.lastCopiedAt;
    });
    return summaries;
}

std::vector<ClipSummary> SearchService::likeSearch(
    DatabaseConnection& db, const QString& escapedText, const Query& query)
{
    QString sql = QStringLiteral("SELECT ") + ClipRepository::indexedSummaryColumns()
        + QStringLiteral("\nFROM (SELECT * FROM clips ORDER BY last_copied_at_ms DESC LIMIT ?) c\n"
                         "WHERE c.searchable_text LIKE ? ESCAPE '\\'");
    StatementArguments arguments { likeWindow, QStringLiteral("%") + escapedText + u'%' };
    appendFilters(sql, arguments, query);
    sql += QStringLiteral(" ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ? OFFSET ?");
    arguments.emplace_back(query.limit);
    arguments.emplace_back(query.offset);
    return ClipRepository::fetchSummaries(
        db, sql, arguments, std::size_t(std::clamp(query.limit, 0, likeWindow)));
}

std::vector<ClipSummary> SearchService::filterPinned(std::vector<ClipSummary> summaries)
{
    std::erase_if(summaries, [](const ClipSummary& summary) { return !summary.isPinned; });
    return summaries;
}

QString SearchService::likeText(QStringView text, const FTSQueryBuilder& builder)
{
    const qsizetype characters
        = std::max<qsizetype>(1, qsizetype(builder.maxTokens) * builder.maxTokenLength);
    QStringView kept = text.first(graphemePrefixLength(text, characters));
    // One user-perceived character may be a letter with thousands of marks on it.
    if (kept.size() > characters * maxUnitsPerCharacter) {
        qsizetype end = characters * maxUnitsPerCharacter;
        if (kept[end - 1].isHighSurrogate()) {
            --end;
        }
        kept = kept.first(end);
    }
    return kept.toString();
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
