#pragma once

#include "model/Calendar.h"
#include "model/Date.h"
#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// The date sections the history list is cut into. Declaration order is display order, and
// allCases<HistorySection>() gives it; a section's identity is its raw value.
enum class HistorySection {
    pinned, // pinned clips, whatever their date
    today,
    yesterday,
    thisWeek,
    earlier,
};

template <> struct RawValues<HistorySection> {
    static constexpr std::array values {
        std::pair { HistorySection::pinned, std::string_view("pinned") },
        std::pair { HistorySection::today, std::string_view("today") },
        std::pair { HistorySection::yesterday, std::string_view("yesterday") },
        std::pair { HistorySection::thisWeek, std::string_view("thisWeek") },
        std::pair { HistorySection::earlier, std::string_view("earlier") },
    };
};

// "Pinned", "Today", "Yesterday", "This week", "Earlier".
QString title(HistorySection section);

// The section of a row: pinned when `isPinned`; else today from the start of the day holding
// `now` on (later dates included); else yesterday from one calendar day before that; else
// thisWeek from the start of the week holding `now`; else earlier. Yesterday is tested before the
// week, so on the first day of a week the previous day is still yesterday and thisWeek holds
// nothing. The history list passes a summary's `isPinned` and `lastCopiedAt`. Pure.
HistorySection section(bool isPinned, Date date, Date now, const Calendar& calendar);

// Where the sections of one instant begin, worked out once for a whole list of rows: the calendar
// steps depend on `now` alone.
struct SectionBounds {
    Date startOfToday;
    std::optional<Date> startOfYesterday;
    std::optional<Date> startOfWeek;

    SectionBounds(Date now, const Calendar& calendar);
    // The same answer as section(isPinned, date, now, calendar) for the `now` these were made for.
    HistorySection section(bool isPinned, Date date) const;
};

} // namespace plim
