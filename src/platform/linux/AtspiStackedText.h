#pragma once

#include "platform/AXResult.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiStackedLines.h"
#include "platform/linux/AtspiTextLines.h"

#include <cstdint>
#include <optional>

namespace plim {

// The text reads that a toolkit stacking its lines (AtspiStackedLines) answers wrong, answered
// from the lines' order instead: the bounds of a range and the character at a point. Whether a
// text is of that kind is measured once per text (a handful of calls) and kept with its line walk.
//
// Worker thread only, like every call on the bus. Offsets are the application's.
class AtspiStackedText {
public:
    AtspiStackedText(AtspiObject& object, const AtspiTextOffsets& offsets, AtspiTextLines& lines);

    // The facts when the text is stacked; none when it is not or could not be told.
    std::optional<AtspiStackedLines::Facts> facts();

    // The bounds of [start, end) (a caret's place when they are equal) rebuilt from the reported
    // `reported` ones: its x and width stand, its height spans its first to its last line.
    AXResult<Rect> bounds(const AtspiStackedLines::Facts& facts, std::int64_t start, std::int64_t end,
        const Rect& reported);
    // The character at a point on screen; illegalArgument off the text's lines.
    AXResult<std::int64_t> offsetAt(const AtspiStackedLines::Facts& facts, Point point);

    // The reported extents of one character, in the accessibility space.
    static AXResult<Rect> characterExtents(AtspiObject& object, std::int64_t offset);

private:
    std::optional<AtspiStackedLines::Facts> measure(bool& settled);
    bool startsParagraph(std::int64_t start) const;
    AXResult<AtspiStackedLines> layout(const AtspiStackedLines::Facts& facts);
    // Adds lines to `stacked` until it holds `through` and the lines scrolled away, or, with a
    // height, until a line stands below it; stops at the text's end.
    AXError addLines(AtspiStackedLines& stacked, int through, std::optional<double> below);

    AtspiObject& m_object;
    const AtspiTextOffsets& m_offsets;
    AtspiTextLines& m_lines;
};

} // namespace plim
