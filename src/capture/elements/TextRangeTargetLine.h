#pragma once

#include "model/Rect.h"
#include "platform/AXRange.h"

#include <QString>

namespace plim::TextRangeTarget {

// One line of a text element, read by character ranges.
struct Line {
    AXRange range; // UTF-16 units of the element's text, the line's break included
    QString text; // as the element gives it, its break included
    Rect rect; // accessibility space: the line without its break

    std::int64_t end() const { return range.location + range.length; }

    bool operator==(const Line&) const = default;
};

} // namespace plim::TextRangeTarget
