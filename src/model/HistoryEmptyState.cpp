/*
 * Picks the message for an empty history list, judging the search text before the filter, and
 * turns the picked case into its title.
 */
#include "model/HistoryEmptyState.h"

#include "model/TextHelpers.h"

namespace plim {

HistoryEmptyState HistoryEmptyState::resolve(QStringView query, HistoryFilter filter)
{
    if (trimmedOrNil(query)) {
        return noMatches();
    }
    if (filter == HistoryFilter::all) {
        return noHistory();
    }
    return noneOfType(filter);
}

QString HistoryEmptyState::title() const
{
    switch (m_case) {
    case Case::noneOfType:
        // noneOfType() stores a filter, so the fallback only unwraps the optional.
        return emptyTitle(m_filter.value_or(HistoryFilter::all));
    case Case::noHistory:
        return QStringLiteral("No history yet");
    case Case::noMatches:
        return QStringLiteral("No matches");
    }
    return {};
}

} // namespace plim
