#pragma once

#include "model/Rect.h"
#include "platform/AXRange.h"

#include <QString>

namespace plim::TextRangeTarget {

enum class Granularity { paragraph, line };

// The paragraph or line of a text element under the pointer.
struct Aim {
    AXRange range; // from the start of the first line to the end of the last; (0, 0) for a child block
    QString text;
    Rect rect; // accessibility space
    Granularity granularity = Granularity::line;
    int lines = 1;

    bool operator==(const Aim&) const = default;

    // The text is empty once white space and line breaks are trimmed at both ends.
    bool isBlank() const;
};

} // namespace plim::TextRangeTarget
