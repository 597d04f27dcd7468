/*
 * Splits a flat list of clips into one group per date section, in a single pass that drops each
 * clip into the bucket numbered by its section. Reading the buckets in order then gives display
 * order without sorting.
 */
#include "model/HistorySectionGroup.h"

#include <array>

namespace plim {

namespace {

constexpr auto sections = allCases<HistorySection>();

// Runs at compile time, so an enum whose values and listed order disagree stops the build instead
// of mislabelling groups.
constexpr bool casesAreInDisplayOrder()
{
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (std::size_t(sections[i]) != i) {
            return false;
        }
    }
    return true;
}

// Buckets are indexed by the case's value, which is its place in display order.
static_assert(casesAreInDisplayOrder());

} // namespace

QList<HistorySectionGroup> HistorySectionGroup::group(
    const QList<ClipSummary>& summaries, Date now, const Calendar& calendar)
{
    std::array<QList<ClipSummary>, sections.size()> buckets;
    const SectionBounds bounds(now, calendar);
    for (const ClipSummary& summary : summaries) {
        const HistorySection target = bounds.section(summary.isPinned, summary.lastCopiedAt);
        buckets[std::size_t(target)].append(summary);
    }
    QList<HistorySectionGroup> groups;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Sections without rows yield no group, so an empty input gives an empty list.
        if (!buckets[i].isEmpty()) {
            groups.append(HistorySectionGroup { sections[i], std::move(buckets[i]) });
        }
    }
    return groups;
}

} // namespace plim
