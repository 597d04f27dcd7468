/*
 * Checks the history filters: their texts, which clips they match, and how they shape the database
 * query. Filtering happens in two steps: queryKind narrows the query to one clip kind where that
 * loses nothing, and matches then decides on the rows that came back. The last two tests guard the
 * link between the steps, since a row the query leaves out cannot be recovered, and rows dropped
 * afterwards call for a larger fetch limit.
 */
#include "model/HistoryFilter.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Sets just the two fields that these tests vary and leaves the rest at their defaults.
ClipSummary summary(ClipKind kind, bool hasContext)
{
    ClipSummary item;
    item.kind = kind;
    item.hasContext = hasContext;
    return item;
}

struct FilterRow {
    HistoryFilter filter;
    QString raw;
    QString title;
    QString symbol;
    QString emptyTitle;
    std::optional<ClipKind> queryKind;
};

TEST(HistoryFilterTest, CasesInMenuOrderWithTheirTexts)
{
    // images has no query kind because it matches two kinds, image and mixed, and context has none
    // because it matches clips of any kind. text does have one, although it still drops some of
    // the rows the query returns.
    const std::vector<FilterRow> rows = {
        { HistoryFilter::all, u"all"_s, u"All"_s, u"square.stack"_s, u"No all yet"_s, std::nullopt },
        { HistoryFilter::context, u"context"_s, u"Context"_s, u"tag"_s, u"No context yet"_s, std::nullopt },
        { HistoryFilter::text, u"text"_s, u"Text"_s, u"text.alignleft"_s, u"No text yet"_s, ClipKind::text },
        { HistoryFilter::images, u"images"_s, u"Images"_s, u"photo"_s, u"No images yet"_s, std::nullopt },
        { HistoryFilter::links, u"links"_s, u"Links"_s, u"link"_s, u"No links yet"_s, ClipKind::url },
        { HistoryFilter::files, u"files"_s, u"Files"_s, u"doc"_s, u"No files yet"_s, ClipKind::file },
    };
    const auto cases = allCases<HistoryFilter>();
    // Guards the indexing below and fails when a filter is added without a row.
    ASSERT_EQ(cases.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FilterRow& row = rows[i];
        SCOPED_TRACE(row.raw.toStdString());
        EXPECT_EQ(cases[i], row.filter);
        EXPECT_EQ(toRaw(row.filter), row.raw);
        EXPECT_EQ(fromRaw<HistoryFilter>(row.raw), row.filter);
        EXPECT_EQ(title(row.filter), row.title);
        EXPECT_EQ(symbol(row.filter), row.symbol);
        EXPECT_EQ(emptyTitle(row.filter), row.emptyTitle);
        EXPECT_EQ(queryKind(row.filter), row.queryKind);
    }
    EXPECT_EQ(fromRaw<HistoryFilter>(u"Images"), std::nullopt);
    EXPECT_EQ(fromRaw<HistoryFilter>(u""), std::nullopt);
}

TEST(HistoryFilterTest, MatchesByKindAndContext)
{
    // Columns: all, context, text, images, links, files.
    struct Row {
        ClipKind kind;
        bool hasContext;
        // Indexed in step with allCases, so the columns have to follow the enum's declaration
        // order.
        std::array<bool, 6> matches;
    };
    // Context takes a clip out of the text filter but not out of images, links or files: a text
    // clip with context matches all and context only, while an image with context matches all,
    // context and images.
    const std::vector<Row> rows = {
        { ClipKind::text, false, { true, false, true, false, false, false } },
        { ClipKind::text, true, { true, true, false, false, false, false } },
        { ClipKind::image, false, { true, false, false, true, false, false } },
        { ClipKind::image, true, { true, true, false, true, false, false } },
        { ClipKind::mixed, false, { true, false, false, true, false, false } },
        { ClipKind::mixed, true, { true, true, false, true, false, false } },
        { ClipKind::url, false, { true, false, false, false, true, false } },
        { ClipKind::url, true, { true, true, false, false, true, false } },
        { ClipKind::file, false, { true, false, false, false, false, true } },
        { ClipKind::file, true, { true, true, false, false, false, true } },
    };
    const auto filters = allCases<HistoryFilter>();
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < filters.size(); ++i) {
            SCOPED_TRACE(toRaw(row.kind).toStdString() + (row.hasContext ? " with context, " : ", ")
                + toRaw(filters[i]).toStdString());
            EXPECT_EQ(matches(filters[i], summary(row.kind, row.hasContext)), row.matches[i]);
        }
    }
}

TEST(HistoryFilterTest, QueryKindNeverHidesARowTheFilterMatches)
{
    // What the store returns for a kind restriction must hold every row the filter matches, or
    // matching after the query cannot bring it back.
    for (const HistoryFilter filter : allCases<HistoryFilter>()) {
        const std::optional<ClipKind> restriction = queryKind(filter);
        for (const ClipKind kind : allCases<ClipKind>()) {
            for (const bool hasContext : { false, true }) {
                // A filter without a restriction cannot hide anything, so only the restricted ones
                // are checked. If images were restricted to the image kind, the mixed clips it
                // matches would fail here.
                if (matches(filter, summary(kind, hasContext)) && restriction) {
                    SCOPED_TRACE(toRaw(filter).toStdString() + " " + toRaw(kind).toStdString());
                    EXPECT_EQ(*restriction, kind);
                }
            }
        }
    }
}

TEST(HistoryFilterTest, FetchLimitAsksMoreForFiltersMatchedAfterTheQuery)
{
    struct Row {
        HistoryFilter filter;
        std::int64_t base;
        std::int64_t limit;
    };
    // context, text and images may drop rows after the query, so they ask for at least 1000: a
    // base of 200 becomes 1000, and 1001 stays 1001. For links and files the kind restriction is
    // already exact, and all keeps everything, so their base passes through unchanged.
    const std::vector<Row> rows = {
        { HistoryFilter::context, 200, 1000 },
        { HistoryFilter::text, 200, 1000 },
        { HistoryFilter::images, 200, 1000 },
        { HistoryFilter::all, 200, 200 },
        { HistoryFilter::links, 200, 200 },
        { HistoryFilter::files, 200, 200 },
        { HistoryFilter::images, 1000, 1000 },
        { HistoryFilter::images, 1001, 1001 },
        { HistoryFilter::text, 0, 1000 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(toRaw(row.filter).toStdString() + " " + std::to_string(row.base));
        EXPECT_EQ(fetchLimit(row.filter, row.base), row.limit);
    }
    // Above the minimum of 1000 the base is kept for every filter; the limit is never capped.
    for (const HistoryFilter filter : allCases<HistoryFilter>()) {
        EXPECT_EQ(fetchLimit(filter, 5000), 5000);
    }
}

} // namespace
} // namespace plim
