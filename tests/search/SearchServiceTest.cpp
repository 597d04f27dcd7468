#include "search/SearchService.h"
#include "search/SearchStopped.h"

#include "SearchTestSupport.h"

#include "model/RawEnum.h"
#include "storage/DatabaseError.h"
#include "storage/DatabaseQueue.h"

#include <gtest/gtest.h>

#include <map>

namespace plim {
namespace {

using test::idsOf;
using test::sorted;
using Ordering = SearchService::Query::Ordering;

class SearchServiceTest : public test::HistoryTest {
protected:
    SearchServiceTest()
        : m_service(m_repository, FTSQueryBuilder {})
    {
    }

    std::vector<std::int64_t> find(const QString& text, Ordering ordering = Ordering::relevance,
        std::optional<ClipKind> kind = std::nullopt, bool pinnedOnly = false, int limit = 100, int offset = 0)
    {
        return idsOf(m_service.search({ text, kind, pinnedOnly, limit, offset, ordering }));
    }

    // Stores many clips in one transaction, text "filler <n>", copied one second apart, oldest
    // first, starting at `firstCopiedAt`; answers the first id.
    std::int64_t addMany(int count, double firstCopiedAt, bool pinned = false)
    {
        return addEach(count, [&](int i) {
            return ClipPlan { QStringLiteral("filler %1").arg(i), firstCopiedAt + i, ClipKind::text, pinned };
        });
    }

    // Stores `count` clips in one transaction, the i-th as `plan(i)` says (text, copy time, kind
    // and pin only); answers the first id.
    template <typename Plan> std::int64_t addEach(int count, Plan&& plan)
    {
        std::int64_t first = 0;
        m_database.writer()->write([&](DatabaseConnection& db) {
            for (int i = 0; i < count; ++i) {
                const ClipPlan clip = plan(i);
                const std::int64_t ms = std::int64_t(clip.copiedAt * 1000);
                db.execute(u"INSERT INTO clips (uuid, kind, text_content, searchable_text, content_hash, "
                           "created_at_ms, last_copied_at_ms, is_pinned) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_qs,
                    { QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), toRaw(clip.kind),
                        clip.text, clip.text, QUuid::createUuid().toString(QUuid::WithoutBraces), ms, ms,
                        int(clip.pinned) });
                if (i == 0) {
                    first = db.lastInsertedRowID();
                }
            }
        });
        return first;
    }

    // The page of the one statement that ranks, filters and builds every summary at once: what
    // the service's steps must add up to.
    std::vector<ClipSummary> singleStatementPage(const SearchService::Query& query)
    {
        QString sql = u"SELECT "_qs + ClipRepository::summaryColumns()
            + u"\nFROM clip_fts\nJOIN clips c ON c.id = clip_fts.rowid\nWHERE clip_fts MATCH ?"_qs;
        const QString match = *FTSQueryBuilder {}.matchExpression(query.text);
        StatementArguments arguments { match };
        QString filters;
        if (query.kind) {
            filters += u" AND c.kind = ?"_qs;
            arguments.emplace_back(toRaw(*query.kind));
        }
        if (query.pinnedOnly) {
            filters += u" AND c.is_pinned = 1"_qs;
        }
        sql += filters;
        sql += query.ordering == Ordering::relevance
            ? u" ORDER BY bm25(clip_fts), c.last_copied_at_ms DESC LIMIT ? OFFSET ?"_qs
            : u" ORDER BY c.is_pinned DESC, c.last_copied_at_ms DESC LIMIT ? OFFSET ?"_qs;
        arguments.emplace_back(query.limit);
        arguments.emplace_back(query.offset);
        return m_database.writer()->read([&](DatabaseConnection& db) {
            std::vector<ClipSummary> summaries;
            for (const Row& row : db.fetchAll(sql, arguments)) {
                summaries.push_back(ClipRepository::summaryFromRow(row));
            }
            return summaries;
        });
    }

    SearchService m_service;
};

TEST_F(SearchServiceTest, TextWithoutWordsListsTheRepositoryPage)
{
    add({ u"one"_qs, 10 });
    add({ u"two"_qs, 20, ClipKind::image });
    add({ u"three"_qs, 30, ClipKind::text, true });
    add({ u"four"_qs, 40 });
    for (const QString& text : { u""_qs, u"   \n "_qs, u"!!!"_qs, u"_"_qs, u"%"_qs, u"\\"_qs, u"*"_qs }) {
        for (const std::optional<ClipKind> kind :
            { std::optional<ClipKind>(), std::optional(ClipKind::text) }) {
            EXPECT_EQ(m_service.search({ text, kind, false, 2, 1, Ordering::relevance }),
                m_repository.summaries(kind, 2, 1))
                << text.toStdString();
        }
    }
}

TEST_F(SearchServiceTest, PinnedListingWithoutTextLooksAtTheFirstThousandAndIgnoresThePage)
{
    const std::int64_t pinnedOld = add({ u"pinned old"_qs, 10, ClipKind::text, true });
    add({ u"loose"_qs, 20 });
    const std::int64_t pinnedImage = add({ u"pinned image"_qs, 30, ClipKind::image, true });
    add({ u"loose image"_qs, 40, ClipKind::image });

    EXPECT_EQ(find(u""_qs, Ordering::recent, std::nullopt, true, 1, 1),
        (std::vector<std::int64_t> { pinnedImage, pinnedOld }));
    EXPECT_EQ(find(u" "_qs, Ordering::recent, ClipKind::image, true, 1, 5),
        (std::vector<std::int64_t> { pinnedImage }));

    addMany(1001, 100, true);
    const std::vector<ClipSummary> listed
        = m_service.search({ u""_qs, std::nullopt, true, 5, 0, Ordering::recent });
    EXPECT_EQ(listed.size(), 1000u);
    EXPECT_TRUE(std::all_of(listed.begin(), listed.end(), [](const ClipSummary& s) { return s.isPinned; }));
}

TEST_F(SearchServiceTest, PinnedSearchWithTextFiltersInSqlAndKeepsThePage)
{
    const std::int64_t a = add({ u"report alpha"_qs, 10, ClipKind::text, true });
    add({ u"report beta"_qs, 20 });
    const std::int64_t c = add({ u"report gamma"_qs, 30, ClipKind::text, true });
    const std::int64_t d = add({ u"report delta"_qs, 40, ClipKind::text, true });

    EXPECT_EQ(
        find(u"report"_qs, Ordering::recent, std::nullopt, true, 2, 0), (std::vector<std::int64_t> { d, c }));
    EXPECT_EQ(
        find(u"report"_qs, Ordering::recent, std::nullopt, true, 2, 2), (std::vector<std::int64_t> { a }));
}

TEST_F(SearchServiceTest, FullTextFindsEveryWordAsAPrefixWithKindFilter)
{
    const std::int64_t hello = add({ u"Hello wonderful World"_qs, 10 });
    const std::int64_t help = add({ u"help wanted"_qs, 20 });
    const std::int64_t image = add({ u"hello picture"_qs, 30, ClipKind::image });

    EXPECT_EQ(sorted(find(u"hel"_qs)), (std::vector<std::int64_t> { hello, help, image }));
    EXPECT_EQ(sorted(find(u"HELLO"_qs)), (std::vector<std::int64_t> { hello, image }));
    EXPECT_EQ(find(u"hello wor"_qs), (std::vector<std::int64_t> { hello }));
    EXPECT_EQ(find(u"world hello"_qs), (std::vector<std::int64_t> { hello }));
    EXPECT_EQ(find(u"hel"_qs, Ordering::relevance, ClipKind::image), (std::vector<std::int64_t> { image }));
    EXPECT_EQ(find(u"hello absent"_qs), (std::vector<std::int64_t> {}));
    EXPECT_EQ(find(u"ＷＯＲＬＤ"_qs), (std::vector<std::int64_t> { hello }));
}

TEST_F(SearchServiceTest, RelevanceOrdersByRankThenNewestAndRecentPutsPinnedFirst)
{
    const std::int64_t dense = add({ u"apple apple apple"_qs, 10 });
    const std::int64_t sparse = add({ u"apple and a long tail of other words that dilute the rank"_qs, 20 });
    const std::int64_t twinOld = add({ u"apple pie"_qs, 30 });
    const std::int64_t twinNew = add({ u"apple pie"_qs, 40 });
    m_repository.setPinned(sparse, true);

    EXPECT_EQ(find(u"apple"_qs, Ordering::relevance),
        (std::vector<std::int64_t> { dense, twinNew, twinOld, sparse }));
    EXPECT_EQ(
        find(u"apple"_qs, Ordering::recent), (std::vector<std::int64_t> { sparse, twinNew, twinOld, dense }));
    EXPECT_EQ(find(u"apple"_qs, Ordering::relevance, std::nullopt, false, 2, 1),
        (std::vector<std::int64_t> { twinNew, twinOld }));
}

// The page is built in two steps (rank, then summaries of the page); it must be the page of the
// one statement that ranks, filters and builds every summary at once, also when equally ranked
// clips run across the cut.
TEST_F(SearchServiceTest, FullTextPagesEqualThoseOfTheSingleStatementQuery)
{
    const QString texts[]
        = { u"alpha beta"_qs, u"alpha beta gamma"_qs, u"alpha"_qs, u"beta alpha alpha delta"_qs };
    const ClipKind kinds[] = { ClipKind::text, ClipKind::image, ClipKind::url };
    for (int i = 0; i < 300; ++i) {
        // Groups of 75 equal texts rank equally. Copy times are unique, unrelated to the ids for
        // the first 200 clips, and newest for the last ones, which the index lists last.
        const double copiedAt = i < 200 ? double((i * 37) % 200 + 1) : double(1000 + i);
        add({ texts[i % 4], copiedAt, kinds[i % 3], i % 7 == 0 });
    }
    int checked = 0;
    // Short prefixes ("al", "al be") have fewer matches here than they rank: their pages are exact too.
    for (const QString& text :
        { u"alpha"_qs, u"beta"_qs, u"alp bet"_qs, u"gamma"_qs, u"al"_qs, u"al be"_qs }) {
        for (const auto& [limit, offset] : { std::pair { 10, 0 }, { 100, 0 }, { 70, 60 }, { 5, 290 },
                 { 1000, 0 }, { -1, 3 }, { 0, 0 }, { 20, -5 } }) {
            for (const std::optional<ClipKind> kind :
                { std::optional<ClipKind>(), std::optional(ClipKind::image) }) {
                for (const bool pinnedOnly : { false, true }) {
                    for (const Ordering ordering : { Ordering::relevance, Ordering::recent }) {
                        const SearchService::Query query { text, kind, pinnedOnly, limit, offset, ordering };
                        const std::vector<ClipSummary> expected = singleStatementPage(query);
                        ASSERT_EQ(m_service.search(query), expected)
                            << text.toStdString() << " limit " << limit << " offset " << offset << " kind "
                            << kind.has_value() << " pinned " << pinnedOnly << " ordering " << int(ordering);
                        checked += expected.empty() ? 0 : 1;
                    }
                }
            }
        }
    }
    // Most combinations give rows; the comparison is not one of empty pages.
    EXPECT_GT(checked, 150);
}

// Hundreds of clips share the rank at the page's cut (as every link shares it for "ht"): the
// page holds the newest of them, wherever they lie in the history, on every page.
TEST_F(SearchServiceTest, LongTiesAtTheCutGiveTheNewestTiedClipsOnEveryPage)
{
    struct Case {
        const char* name;
        int tied; // clips of equal text, hence equal rank
        double tiedCopiedFrom; // copy times of the tied clips start here, shuffled
        int newerOthers; // clips of other words copied after all of them
        int recopied; // tied clips copied again at the end, out of id order
    };
    const Case cases[] = {
        { "ties spread through the newest clips", 600, 5000, 0, 0 },
        { "ties lie under thousands of newer clips", 400, 1000, 4000, 0 },
        { "ties copied again lately", 500, 2000, 3000, 30 },
    };
    for (const Case& c : cases) {
        exec(u"DELETE FROM clips"_qs);
        std::vector<std::int64_t> tied;
        for (int i = 0; i < c.tied; ++i) {
            tied.push_back(add({ u"shared link https example"_qs, c.tiedCopiedFrom + (i * 7919) % c.tied }));
        }
        // A few ranked better and worse than the tie.
        for (int i = 0; i < 30; ++i) {
            add({ i % 2 ? u"https https https"_qs : u"https and a much longer text around the link"_qs,
                c.tiedCopiedFrom + c.tied + i });
        }
        addMany(c.newerOthers, c.tiedCopiedFrom + c.tied + 100);
        for (int i = 0; i < c.recopied; ++i) {
            m_repository.touch(tied[std::size_t(i * 13 % c.tied)], Date { 1e6 + i });
        }
        for (const auto& [limit, offset] :
            { std::pair { 20, 0 }, { 200, 0 }, { 20, 45 }, { 100, 150 }, { -1, 0 }, { 50, c.tied } }) {
            for (const std::optional<ClipKind> kind :
                { std::optional<ClipKind>(), std::optional(ClipKind::text) }) {
                const SearchService::Query query { u"https"_qs, kind, false, limit, offset,
                    Ordering::relevance };
                const std::vector<ClipSummary> expected = singleStatementPage(query);
                ASSERT_FALSE(expected.empty());
                ASSERT_EQ(m_service.search(query), expected)
                    << c.name << ", limit " << limit << " offset " << offset << " kind " << kind.has_value();
            }
        }
    }
}

// However the page is ordered and filtered, a search reads its matches, not the history: a
// rare word among thousands of clips costs far fewer steps than there are clips. (Walking a
// kind's clips in page order and asking the full-text table about each one gives the same page
// and reads them all.)
TEST_F(SearchServiceTest, ASearchReadsItsMatchesNotTheWholeHistory)
{
    constexpr int historySize = 3000;
    addMany(historySize, 100);
    const std::int64_t rare = add({ u"zanzibar quartz"_qs, 50 });
    for (const Ordering ordering : { Ordering::relevance, Ordering::recent }) {
        for (const std::optional<ClipKind> kind :
            { std::optional<ClipKind>(), std::optional(ClipKind::text) }) {
            for (const bool pinnedOnly : { false, true }) {
                m_database.writer()->read([&](DatabaseConnection& db) {
                    const std::int64_t before = db.stepsTaken();
                    const std::vector<ClipSummary> found = SearchService::ftsSearch(
                        db, u"\"zanzibar\"*"_qs, { u"zanzibar"_qs, kind, pinnedOnly, 200, 0, ordering });
                    const std::int64_t steps = db.stepsTaken() - before;
                    EXPECT_EQ(idsOf(found), pinnedOnly ? std::vector<std::int64_t> {} : std::vector { rare });
                    EXPECT_LT(steps, historySize) << "ordering " << int(ordering) << " kind "
                                                  << kind.has_value() << " pinned " << pinnedOnly;
                });
            }
        }
    }
}

// Short prefixes match a large part of a history, and every one of those matches is ranked: a
// better ranked clip stored long before thousands of others is on the first page, whatever the
// text's words, and a filter keeps it there.
TEST_F(SearchServiceTest, ShortPrefixesRankEveryMatchOfAKeptHistory)
{
    const std::int64_t old = add({ u"filler filler filler"_qs, 50 });
    const std::int64_t oldPicture = add({ u"filler filler filler"_qs, 60, ClipKind::image });
    addMany(3000, 100);
    const std::int64_t newPicture = add({ u"filler picture"_qs, 1'000'000, ClipKind::image });

    for (const QString& text :
        { u"fi"_qs, u"fi f"_qs, u"fil"_qs, u"fill fi"_qs, u"fille"_qs, u"filler"_qs, u"fi fille"_qs }) {
        const std::vector<std::int64_t> page = find(text);
        ASSERT_EQ(page.size(), 100u) << text.toStdString();
        EXPECT_EQ(sorted({ page[0], page[1] }), sorted({ old, oldPicture })) << text.toStdString();
    }
    EXPECT_EQ(find(u"fi"_qs, Ordering::relevance, ClipKind::image),
        (std::vector<std::int64_t> { oldPicture, newPicture }));
}

// Every road's page is the one of the single statement that ranks, filters and summarises every
// match: short prefixes, a few matches, longer words, by relevance and by recency, on a history
// of thousands of clips with ranks tied in long runs and copy times out of id order.
TEST_F(SearchServiceTest, FullTextPagesOfShortPrefixesEqualTheSingleStatement)
{
    const int clips = 3300;
    const ClipKind kinds[] = { ClipKind::text, ClipKind::image, ClipKind::url };
    addEach(clips, [&](int i) {
        QString text = QString(u"this "_qs).repeated(1 + i % 4);
        if (i % 5 == 0) {
            text += u"thistle "_qs;
        }
        if (i % 40 == 0) {
            text += u"through thin "_qs;
        }
        return ClipPlan { text + QStringLiteral("filler %1").arg(i % 9), 1000.0 + (i * 7919) % clips,
            kinds[i % 3], i % 11 == 0 };
    });
    for (const QString& text : { u"th"_qs, u"th fi"_qs, u"thi"_qs, u"this"_qs, u"thi fi"_qs, u"th this"_qs,
             u"thro"_qs, u"thr thin"_qs, u"thistl"_qs, u"this thistle"_qs }) {
        for (const auto& [limit, offset] : { std::pair { 200, 0 }, { 1000, 0 }, { 30, 20 } }) {
            for (const std::optional<ClipKind> kind :
                { std::optional<ClipKind>(), std::optional(ClipKind::image) }) {
                for (const Ordering ordering : { Ordering::relevance, Ordering::recent }) {
                    const SearchService::Query query { text, kind, false, limit, offset, ordering };
                    const std::vector<ClipSummary> expected = singleStatementPage(query);
                    ASSERT_FALSE(expected.empty()) << text.toStdString();
                    ASSERT_EQ(idsOf(m_service.search(query)), idsOf(expected))
                        << text.toStdString() << " limit " << limit << " offset " << offset << " kind "
                        << kind.has_value() << " ordering " << int(ordering);
                }
            }
        }
    }
}

// A search whose stop is requested (a newer one took its place) answers nothing on any road,
// and a ranking already under way reads no further match; a stop never requested changes nothing.
TEST_F(SearchServiceTest, AStoppedSearchThrowsInsteadOfAnsweringAPartialPage)
{
    addMany(300, 100);
    std::stop_source stopped;
    stopped.request_stop();
    for (const QString& text : { u""_qs, u"f"_qs, u"fi"_qs, u"filler"_qs }) {
        for (const Ordering ordering : { Ordering::relevance, Ordering::recent }) {
            const SearchService::Query query { text, std::nullopt, false, 200, 0, ordering };
            EXPECT_THROW(m_service.search(query, stopped.get_token()), SearchStopped) << text.toStdString();
            EXPECT_EQ(m_service.search(query, std::stop_source().get_token()).size(), 200u)
                << text.toStdString();
        }
    }
    m_database.writer()->read([&](DatabaseConnection& db) {
        const SearchService::Query query { u"filler"_qs, std::nullopt, false, 200, 0, Ordering::relevance };
        std::int64_t before = db.stepsTaken();
        SearchService::ftsSearch(db, u"\"filler\"*"_qs, query);
        const std::int64_t whole = db.stepsTaken() - before;
        before = db.stepsTaken();
        EXPECT_THROW(
            SearchService::ftsSearch(db, u"\"filler\"*"_qs, query, stopped.get_token()), SearchStopped);
        EXPECT_LT((db.stepsTaken() - before) * 20, whole);
    });
    // Stopped inside its read, a search leaves its connection fit for the next one.
    for (int i = 0; i < 8; ++i) {
        EXPECT_THROW(m_database.writer()->read([&](DatabaseConnection& db) {
            return SearchService::ftsSearch(db, u"\"filler\"*"_qs,
                { u"filler"_qs, std::nullopt, false, 200, 0, Ordering::relevance }, stopped.get_token());
        }),
            SearchStopped);
    }
    EXPECT_EQ(find(u"filler"_qs, Ordering::relevance, std::nullopt, false, 200).size(), 200u);
}

TEST_F(SearchServiceTest, OneCharacterTakesTheLikeRoadInsideWordsPinnedFirst)
{
    const std::int64_t inside = add({ u"abc7def"_qs, 10 });
    const std::int64_t cjk = add({ u"検索中です"_qs, 20 });
    const std::int64_t pinnedSeven = add({ u"route 7"_qs, 5, ClipKind::text, true });
    add({ u"nothing here"_qs, 30 });

    // The full-text index could not find a digit or an ideograph in the middle of a word.
    EXPECT_EQ(find(u"7"_qs, Ordering::relevance), (std::vector<std::int64_t> { pinnedSeven, inside }));
    EXPECT_EQ(find(u" 中 "_qs), (std::vector<std::int64_t> { cjk }));
    EXPECT_EQ(
        find(u"7"_qs, Ordering::recent, std::nullopt, true), (std::vector<std::int64_t> { pinnedSeven }));
    EXPECT_EQ(find(u"7"_qs, Ordering::recent, ClipKind::image), (std::vector<std::int64_t> {}));
}

TEST_F(SearchServiceTest, OneCharacterSearchLooksOnlyAtTheNewestTwoThousand)
{
    const std::int64_t oldest = add({ u"ж old"_qs, 1, ClipKind::image });
    addMany(SearchService::likeWindow - 1, 100);
    const std::int64_t newest = add({ u"ж new"_qs, 1'000'000 });

    EXPECT_EQ(find(u"ж"_qs), (std::vector<std::int64_t> { newest }));
    EXPECT_EQ(find(u"ж"_qs, Ordering::recent, ClipKind::image), (std::vector<std::int64_t> {}));
    // The full-text road has no window.
    EXPECT_EQ(sorted(find(u"ж old"_qs)), (std::vector<std::int64_t> { oldest }));
}

// What a user types is only ever a word or a literal: FTS5 syntax, LIKE wildcards, escapes and
// NUL characters change nothing about what the queries do.
// A text pasted into the search field can be far longer than anything the builder keeps of it
// (16 words of 64 characters). On the one-character road it would become a LIKE pattern past
// SQLite's limit and the search would fail; it is cut to that length instead and still finds
// what it starts with.
TEST_F(SearchServiceTest, AVeryLongTextIsCutToWhatTheTokenLimitsKeepAndNeverFails)
{
    const QString combining(30'000, QChar(0x0301));
    const std::int64_t bangs = add({ u"x a"_qs + QString(1500, u'!') + u" y"_qs, 10 });
    const std::int64_t unders = add({ u"7"_qs + QString(1500, u'_'), 20 });
    const std::int64_t accented = add({ u"e"_qs + QString(5000, QChar(0x0301)), 30 });
    const std::int64_t words = add({ u"lorem ipsum dolor"_qs, 40 });
    const struct {
        QString text;
        std::vector<std::int64_t> expected;
    } cases[] = {
        { u"a"_qs + QString(50'000, u'!'), { bangs } },
        { u"  7"_qs + QString(60'000, u'_'), { unders } },
        { u"7"_qs + QString(50'000, u'\\'), {} },
        { u"e"_qs + combining + u"%"_qs, { accented } },
        { (u"lorem ipsum dolor "_qs).repeated(5000), { words } },
        { u"lorem"_qs + QString(80'000, u'.') + u"ipsum"_qs, { words } },
    };
    for (const auto& c : cases) {
        for (const Ordering ordering : { Ordering::relevance, Ordering::recent }) {
            std::vector<std::int64_t> found;
            EXPECT_NO_THROW(found = find(c.text, ordering)) << c.text.left(12).toStdString();
            EXPECT_EQ(sorted(found), c.expected) << c.text.left(12).toStdString();
        }
    }
}

TEST_F(SearchServiceTest, TypedSyntaxIsSearchedAsPlainText)
{
    const std::map<QString, QString> corpus {
        { u"alphaBeta"_qs, u"alpha beta"_qs },
        { u"nearAlphaBeta"_qs, u"near alpha beta"_qs },
        { u"catsOrDogs"_qs, u"cats or dogs"_qs },
        { u"catsAndDogs"_qs, u"cats and dogs"_qs },
        { u"cats"_qs, u"cats"_qs },
        { u"columnWords"_qs, u"searchable text foo"_qs },
        { u"foo"_qs, u"foo"_qs },
        { u"percent"_qs, u"take a% off"_qs },
        { u"underscore"_qs, u"x a_b"_qs },
        { u"ab"_qs, u"ab"_qs },
        { u"backslash"_qs, u"path a\\ end"_qs },
        { u"zzz"_qs, u"zzz"_qs },
    };
    std::map<QString, std::int64_t> id;
    double copiedAt = 10;
    for (const auto& [name, text] : corpus) {
        id[name] = add({ text, copiedAt++ });
    }
    std::vector<std::int64_t> everything;
    for (const auto& [name, clipID] : id) {
        everything.push_back(clipID);
    }
    const auto ids = [&](std::initializer_list<const char16_t*> names) {
        std::vector<std::int64_t> result;
        for (const char16_t* name : names) {
            result.push_back(id.at(QString::fromUtf16(name)));
        }
        return sorted(result);
    };
    const QChar nul(u'\0');

    const struct {
        QString text;
        std::vector<std::int64_t> expected;
    } cases[] = {
        { u"\"alpha"_qs, ids({ u"alphaBeta", u"nearAlphaBeta" }) },
        { u"\"alpha beta\""_qs, ids({ u"alphaBeta", u"nearAlphaBeta" }) },
        { u"alpha\" OR \"zzz"_qs, {} },
        { u"alp*"_qs, ids({ u"alphaBeta", u"nearAlphaBeta" }) },
        { u"NEAR(alpha beta)"_qs, ids({ u"nearAlphaBeta" }) },
        { u"NEAR(alpha beta, 0"_qs, {} },
        { u"^alpha"_qs, ids({ u"alphaBeta", u"nearAlphaBeta" }) },
        { u"searchable_text:foo"_qs, ids({ u"columnWords" }) },
        { u"text : foo"_qs, ids({ u"columnWords" }) },
        { u"{searchable_text}:foo"_qs, ids({ u"columnWords" }) },
        { u"cats OR dogs"_qs, ids({ u"catsOrDogs" }) },
        { u"cats AND dogs"_qs, ids({ u"catsAndDogs" }) },
        { u"cats NOT dogs"_qs, {} },
        { u"-cats"_qs, ids({ u"catsOrDogs", u"catsAndDogs", u"cats" }) },
        { u"a%"_qs, ids({ u"percent" }) },
        { u"%a%"_qs, ids({}) },
        { u"a_"_qs, ids({ u"underscore" }) },
        { u"_b"_qs, ids({ u"underscore" }) },
        { u"a\\"_qs, ids({ u"backslash" }) },
        { u"\\a"_qs, {} },
        { u"'; DROP TABLE clips; --"_qs, {} },
        { u"%"_qs, sorted(everything) },
        { u"\\"_qs, sorted(everything) },
        { u"*"_qs, sorted(everything) },
        { u"alpha"_qs + nul + u"beta"_qs, ids({ u"alphaBeta", u"nearAlphaBeta" }) },
        // A NUL would end SQLite's LIKE pattern early and make the rest match anything.
        { QString(nul) + u"z"_qs, ids({ u"zzz" }) },
        { u"z"_qs + nul + u"%"_qs, {} },
    };
    for (const auto& [text, expected] : cases) {
        std::vector<std::int64_t> found;
        EXPECT_NO_THROW(found = sorted(find(text))) << text.toStdString();
        EXPECT_EQ(found, expected) << text.toStdString();
    }
    EXPECT_EQ(m_repository.count(), int(corpus.size()));
}

TEST(SearchServiceEscaping, EscapesLikeWildcardsBackslashFirstAndDropsNul)
{
    EXPECT_EQ(SearchService::escapeForLike(u"a_"_qs), u"a\\_"_qs);
    EXPECT_EQ(SearchService::escapeForLike(u"100%"_qs), u"100\\%"_qs);
    EXPECT_EQ(SearchService::escapeForLike(u"\\%_"_qs), u"\\\\\\%\\_"_qs);
    EXPECT_EQ(SearchService::escapeForLike(QStringLiteral("a") + QChar(u'\0') + u"b"_qs), u"ab"_qs);
}

TEST(SearchServiceErrors, DatabaseErrorsReachTheCallerOnEveryRoad)
{
    // A database without the history schema: every road's statement fails.
    const ClipRepository repository(std::make_shared<DatabaseQueue>(u":memory:"_qs));
    const SearchService service(repository, FTSQueryBuilder {});
    for (const QString& text : { u""_qs, u"a"_qs, u"words here"_qs }) {
        EXPECT_THROW(service.search({ text, std::nullopt, false, 10, 0, Ordering::relevance }), DatabaseError)
            << text.toStdString();
    }
}

TEST(SearchServiceQuery, EqualityAndHashCoverEveryField)
{
    const SearchService::Query base { u"x"_qs, ClipKind::url, false, 10, 0, Ordering::recent };
    std::vector<SearchService::Query> variants(6, base);
    variants[0].text = u"y"_qs;
    variants[1].kind = std::nullopt;
    variants[2].pinnedOnly = true;
    variants[3].limit = 11;
    variants[4].offset = 1;
    variants[5].ordering = Ordering::relevance;
    EXPECT_EQ(qHash(base), qHash(SearchService::Query(base)));
    for (const SearchService::Query& variant : variants) {
        EXPECT_NE(variant, base);
        EXPECT_NE(qHash(variant), qHash(base));
    }
}

} // namespace
} // namespace plim
