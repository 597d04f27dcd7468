#pragma once

#include "model/ClipKind.h"
#include "model/ContentType.h"
#include "model/Date.h"
#include "model/TextStats.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace plim {

// What the detail pane of the history window shows about the selected clip. Build it with all
// eleven fields in declaration order; every field can be assigned afterwards.
struct HistoryInfoInput {
    ClipKind kind = ClipKind::text;
    bool hasContext = false; // as ClipSummary::hasContext
    std::optional<ContentType> contentType; // what the captured content is, when known
    std::optional<QString> appName; // the source application
    std::optional<QString> document; // title of the source document
    std::optional<QString> url; // address of the source, as text
    std::optional<QString> element; // description of the source element
    std::optional<TextStats> stats; // of the clip's text
    std::int64_t copyCount = 1;
    Date firstCopied; // when the clip was first stored
    Date lastCopied; // when its content was last copied

    bool operator==(const HistoryInfoInput&) const = default;
};

} // namespace plim
