#pragma once

#include "platform/AXResult.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiStackedLines.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace plim {

// The lines an application lays out in its texts (a wrapped paragraph is several), in the
// application's offsets. The bus gives a line only by asking at an offset, so the line that holds
// an offset, or the line of a given number, is found by walking the lines from the start; the
// walk is kept for the last few texts read, as long as their text stays the same, and goes on
// from where it stopped. Reading a text line by line then costs one walk, not one per line.
//
// Worker thread only, like every call on the bus.
class AtspiTextLines {
public:
    // From a line's start to the next line's start (so with its line break), or to the text's end.
    struct Line {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    // The number and span of the line that holds `offset` (the last line holds the text's end).
    // illegalArgument when the walk ends before it.
    AXResult<std::pair<int, Line>> lineHolding(AtspiObject& object, const QString& text, std::int64_t length,
        std::int64_t offset);
    // The span of line `number`; illegalArgument past the last line.
    AXResult<Line> line(AtspiObject& object, const QString& text, std::int64_t length, int number);

    // What was found of whether the application stacks this text's lines (AtspiStackedLines):
    // nothing before it was looked at, then an empty inner value when it does not, or the facts.
    std::optional<std::optional<AtspiStackedLines::Facts>> stackedFacts(
        AtspiObject& object, const QString& text, std::int64_t length);
    void setStackedFacts(AtspiObject& object, const QString& text, std::int64_t length,
        std::optional<AtspiStackedLines::Facts> facts);

    // The line the application gives at `offset`, asked alone (no walk): as the toolkit counts
    // it, with or without its break.
    static AXResult<Line> lineAt(AtspiObject& object, std::int64_t offset);

    static constexpr std::size_t textsKept = 8;

private:
    struct Walk {
        QString busName;
        QString path;
        QString text;
        std::int64_t length = 0;
        std::vector<Line> lines;
        // The line the application gave at the next line's start, not yet settled; none before
        // the first step.
        std::optional<Line> pending;
        bool complete = false;
        std::optional<std::optional<AtspiStackedLines::Facts>> stacked;
    };

    Walk& walkFor(AtspiObject& object, const QString& text, std::int64_t length);
    // Walks on until `enough` holds for the lines so far or the text ends; an error of the bus
    // stops it where it is (what was walked stays for the next time).
    AXError walkUntil(AtspiObject& object, Walk& walk, const std::function<bool(const Walk&)>& enough);

    std::deque<Walk> m_walks;
};

} // namespace plim
