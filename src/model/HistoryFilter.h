#pragma once

#include "model/ClipKind.h"
#include "model/ClipSummary.h"
#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// The filters a user can narrow the history list by. Declaration order is the order of the
// filter menu, and allCases<HistoryFilter>() gives it; a filter's identity is its raw value.
enum class HistoryFilter {
    all,
    context,
    text,
    images,
    links,
    files,
};

template <> struct RawValues<HistoryFilter> {
    static constexpr std::array values {
        std::pair { HistoryFilter::all, std::string_view("all") },
        std::pair { HistoryFilter::context, std::string_view("context") },
        std::pair { HistoryFilter::text, std::string_view("text") },
        std::pair { HistoryFilter::images, std::string_view("images") },
        std::pair { HistoryFilter::links, std::string_view("links") },
        std::pair { HistoryFilter::files, std::string_view("files") },
    };
};

// "All", "Context", "Text", "Images", "Links", "Files".
QString title(HistoryFilter filter);

// Name of the symbol image shown for the filter ("square.stack", "tag", "text.alignleft", "photo",
// "link", "doc"); the interface maps it to an icon.
QString symbol(HistoryFilter filter);

// "No " + the title in lower case + " yet" ("No images yet"). Defined for every filter; the empty
// states never show it for all, which has its own text.
QString emptyTitle(HistoryFilter filter);

// Whether a row belongs under the filter: all always; context when it has context; text for a
// text clip without context; images for image and mixed clips; links for url and files for file
// clips.
bool matches(HistoryFilter filter, const ClipSummary& summary);

// The one kind the history store is asked to restrict its query to, or none: text for text,
// url for links, file for files. The store can only restrict by one kind: clips with context come
// in every kind and images spans two, so context, images and text (which leaves out clips with
// context) need `matches` applied to what the store returns.
std::optional<ClipKind> queryKind(HistoryFilter filter);

// How many rows to ask the store for when the caller wants to show `base` rows: at least 1000 for
// the three filters matched after the query (context, text, images), `base` itself for the others.
// A caller showing at most N rows asks for fetchLimit(N) rows of queryKind, keeps those that
// match, and shows the first N.
std::int64_t fetchLimit(HistoryFilter filter, std::int64_t base);

} // namespace plim
