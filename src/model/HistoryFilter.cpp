/*
 * Gives each history filter its texts and its rule for which clips it shows. A filter acts in two
 * steps: queryKind narrows what the store is asked for, and matches then drops the rows the query
 * could not tell apart. fetchLimit ties the two together by asking for extra rows where that
 * second step may drop some. A new filter needs a case in each switch here.
 */
#include "model/HistoryFilter.h"

namespace plim {

QString title(HistoryFilter filter)
{
    switch (filter) {
    case HistoryFilter::all:
        return QStringLiteral("All");
    case HistoryFilter::context:
        return QStringLiteral("Context");
    case HistoryFilter::text:
        return QStringLiteral("Text");
    case HistoryFilter::images:
        return QStringLiteral("Images");
    case HistoryFilter::links:
        return QStringLiteral("Links");
    case HistoryFilter::files:
        return QStringLiteral("Files");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn about a case left out.
    return {};
}

QString symbol(HistoryFilter filter)
{
    switch (filter) {
    case HistoryFilter::all:
        return QStringLiteral("square.stack");
    case HistoryFilter::context:
        return QStringLiteral("tag");
    case HistoryFilter::text:
        return QStringLiteral("text.alignleft");
    case HistoryFilter::images:
        return QStringLiteral("photo");
    case HistoryFilter::links:
        return QStringLiteral("link");
    case HistoryFilter::files:
        return QStringLiteral("doc");
    }
    return {};
}

QString emptyTitle(HistoryFilter filter)
{
    return QStringLiteral("No ") + title(filter).toLower() + QStringLiteral(" yet");
}

// Filters overlap: a link with context matches both links and context, and a mixed clip matches
// images but not text. A text clip with context is left to context and all.
bool matches(HistoryFilter filter, const ClipSummary& summary)
{
    switch (filter) {
    case HistoryFilter::all:
        return true;
    case HistoryFilter::context:
        return summary.hasContext;
    case HistoryFilter::text:
        return summary.kind == ClipKind::text && !summary.hasContext;
    case HistoryFilter::images:
        return summary.kind == ClipKind::image || summary.kind == ClipKind::mixed;
    case HistoryFilter::links:
        return summary.kind == ClipKind::url;
    case HistoryFilter::files:
        return summary.kind == ClipKind::file;
    }
    return false;
}

std::optional<ClipKind> queryKind(HistoryFilter filter)
{
    switch (filter) {
    case HistoryFilter::text:
        return ClipKind::text;
    case HistoryFilter::links:
        return ClipKind::url;
    case HistoryFilter::files:
        return ClipKind::file;
    case HistoryFilter::all:
    case HistoryFilter::images:
    // A plim of a picture, a link or a file has context too, so restricting the query to text
    // clips would hide those rows from the context filter although they match it.
    case HistoryFilter::context:
        return std::nullopt;
    }
    return std::nullopt;
}

std::int64_t fetchLimit(HistoryFilter filter, std::int64_t base)
{
    // Rows dropped by matches would otherwise leave the list short. For a base of 50, context asks
    // for 1000 and links for 50; for a base of 1500, context asks for 1500.
    constexpr std::int64_t matchedAfterQuery = 1000;
    switch (filter) {
    case HistoryFilter::context:
    case HistoryFilter::text:
    case HistoryFilter::images:
        return std::max(base, matchedAfterQuery);
    case HistoryFilter::all:
    case HistoryFilter::links:
    case HistoryFilter::files:
        return base;
    }
    return base;
}

} // namespace plim
