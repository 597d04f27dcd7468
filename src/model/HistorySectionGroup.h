#pragma once

#include "model/Calendar.h"
#include "model/ClipSummary.h"
#include "model/Date.h"
#include "model/HistorySection.h"

#include <QList>
#include <QString>

namespace plim {

// The rows of one date section of the history list. Its identity is the section's raw value, so
// a list of groups holds at most one group per section.
struct HistorySectionGroup {
    HistorySection section = HistorySection::today;
    QList<ClipSummary> items; // in the order the caller gave them

    QString id() const { return toRaw(section); }

    // One group for each section that receives a row, in display order (pinned, today,
    // yesterday, thisWeek, earlier); each row goes where its `isPinned` and `lastCopiedAt` put
    // it, and rows keep the caller's order (most recent first, search relevance) within a group.
    // Callers pass the instant of their clock and the user's current calendar. Pure.
    static QList<HistorySectionGroup> group(
        const QList<ClipSummary>& summaries, Date now, const Calendar& calendar);

    bool operator==(const HistorySectionGroup&) const = default;
};

} // namespace plim
