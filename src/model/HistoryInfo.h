#pragma once

#include "model/Calendar.h"
#include "model/Date.h"
#include "model/HistoryInfoInput.h"
#include "model/HistoryInfoRow.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace plim {

// The rows of the history detail pane. Callers pass the instant of their clock, the user's
// current calendar and locale; nothing here reads the clock or the settings. Pure; formatters are
// made afresh for each call, so any thread may call.
namespace HistoryInfo {

// In display order, each left out when its value is absent or blank, its value trimmed and with
// white space collapsed: "Source", "Type" (always), "Document", "URL", "Element",
// "Characters · Words" (only for stats with at least one character), "Times copied" (at least 1),
// "Last copied", "First copied".
QList<HistoryInfoRow> rows(
    const HistoryInfoInput& input, Date now, const Calendar& calendar, const QLocale& locale);

// Without context by kind: "Text", "Image", "Link", "File", "Image and text". With context:
// "Context", then " · " and the content type's raw value capitalised when it is known and not
// text ("Context · Code"), else " · Image" for image and mixed clips.
QString typeLabel(const HistoryInfoInput& input);

// "Today at " + short time on the day of `now`, "Yesterday at " + short time on the calendar day
// before, else the locale's medium date with its short time; in the calendar's time zone, with
// every run of white space made one plain space.
QString relativeDate(Date date, Date now, const Calendar& calendar, const QLocale& locale);

} // namespace HistoryInfo

} // namespace plim
