/*
 * Checks which message an empty history list shows for a search text and a filter. resolve looks
 * at the query first: any visible character means noMatches, whatever the filter. Only for a blank
 * query does the filter choose between noHistory and noneOfType.
 */
#include "model/HistoryEmptyState.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {

// Declared outside the unnamed namespace so that GoogleTest finds it through the type's own
// namespace.
void PrintTo(const HistoryEmptyState& state, std::ostream* out)
{
    *out << state.title().toStdString();
}

namespace {

struct ResolveCase {
    const char* name;
    QString query;
    HistoryFilter filter;
    HistoryEmptyState state;
    QString title;
};

TEST(HistoryEmptyStateTest, Resolve)
{
    // Blank means nothing but white space, and that includes line breaks, tabs and the no-break
    // space U+00A0. " a " is not blank, so the files filter gives noMatches there and not "No
    // files yet".
    const std::vector<ResolveCase> cases = {
        { "blank query with images", u"   "_s, HistoryFilter::images,
            HistoryEmptyState::noneOfType(HistoryFilter::images), u"No images yet"_s },
        { "empty query with links", u""_s, HistoryFilter::links,
            HistoryEmptyState::noneOfType(HistoryFilter::links), u"No links yet"_s },
        { "empty query with context", u""_s, HistoryFilter::context,
            HistoryEmptyState::noneOfType(HistoryFilter::context), u"No context yet"_s },
        { "empty query with all", u""_s, HistoryFilter::all, HistoryEmptyState::noHistory(),
            u"No history yet"_s },
        { "line breaks only with all", u"\n\t\u00A0"_s, HistoryFilter::all, HistoryEmptyState::noHistory(),
            u"No history yet"_s },
        { "one letter with all", u"a"_s, HistoryFilter::all, HistoryEmptyState::noMatches(),
            u"No matches"_s },
        { "one letter with files", u" a "_s, HistoryFilter::files, HistoryEmptyState::noMatches(),
            u"No matches"_s },
    };
    for (const ResolveCase& row : cases) {
        SCOPED_TRACE(row.name);
        const HistoryEmptyState state = HistoryEmptyState::resolve(row.query, row.filter);
        EXPECT_EQ(state, row.state);
        EXPECT_EQ(state.title(), row.title);
    }
}

TEST(HistoryEmptyStateTest, EqualityIncludesTheFilterOfNoneOfType)
{
    EXPECT_EQ(HistoryEmptyState::noneOfType(HistoryFilter::text),
        HistoryEmptyState::noneOfType(HistoryFilter::text));
    EXPECT_NE(HistoryEmptyState::noneOfType(HistoryFilter::text),
        HistoryEmptyState::noneOfType(HistoryFilter::files));
    // resolve gives noHistory for the filter all, but a noneOfType state built with all by hand is
    // still a different value.
    EXPECT_NE(HistoryEmptyState::noneOfType(HistoryFilter::all), HistoryEmptyState::noHistory());
    EXPECT_NE(HistoryEmptyState::noHistory(), HistoryEmptyState::noMatches());
    EXPECT_EQ(HistoryEmptyState::noneOfType(HistoryFilter::images).filter(), HistoryFilter::images);
    // Only noneOfType carries a filter.
    EXPECT_EQ(HistoryEmptyState::noMatches().filter(), std::nullopt);
    EXPECT_EQ(HistoryEmptyState::noMatches().kind(), HistoryEmptyState::Case::noMatches);
}

} // namespace
} // namespace plim
