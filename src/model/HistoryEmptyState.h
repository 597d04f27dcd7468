#pragma once

#include "model/HistoryFilter.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace plim {

// The message shown when the history list is empty. Only noneOfType carries a filter; two states
// are equal when they are the same case with the same filter.
class HistoryEmptyState {
public:
    enum class Case {
        noneOfType, // nothing of the active filter's kind
        noHistory, // nothing at all
        noMatches, // nothing for the search query
    };

    static HistoryEmptyState noneOfType(HistoryFilter filter)
    {
        return HistoryEmptyState(Case::noneOfType, filter);
    }
    static HistoryEmptyState noHistory() { return HistoryEmptyState(Case::noHistory, std::nullopt); }
    static HistoryEmptyState noMatches() { return HistoryEmptyState(Case::noMatches, std::nullopt); }

    // noMatches for a query that is not blank, else noHistory under the all filter, else
    // noneOfType with the filter.
    static HistoryEmptyState resolve(QStringView query, HistoryFilter filter);

    Case kind() const { return m_case; }
    // The filter of noneOfType; none for the other cases.
    std::optional<HistoryFilter> filter() const { return m_filter; }

    // "No matches", "No history yet", or the filter's empty title ("No images yet").
    QString title() const;

    bool operator==(const HistoryEmptyState&) const = default;

private:
    HistoryEmptyState(Case kind, std::optional<HistoryFilter> filter)
        : m_case(kind)
        , m_filter(filter)
    {
    }

    Case m_case;
    std::optional<HistoryFilter> m_filter;
};

} // namespace plim
