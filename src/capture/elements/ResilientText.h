#pragma once

#include "capture/elements/TextCalls.h"
#include "capture/elements/TextRangeTargetLine.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

// The text of one element as the text aim and the line nodes read it: the raw calls wrapped so
// that the character count, the visible range and whether the element reports lines are asked
// at most once per instance (absent answers included), and lines are found by a line-feed search
// in a window of the text when the element does not report them.
//
// Made fresh for one aim or one capture and dropped after it: a later change of the element's
// text is not seen. Not thread-safe (its memory is filled on first use); the calls must outlive
// it. Nothing throws; what cannot be read is absent.
class ResilientText {
public:
    // Characters read on either side of an index by the line-feed search.
    static constexpr std::int64_t textWindowReach = 4000;

    explicit ResilientText(const TextCalls& calls);
    ResilientText(const ResilientText&) = delete;
    ResilientText& operator=(const ResilientText&) = delete;

    std::optional<std::int64_t> characterCount();
    std::optional<AXRange> visibleRange();
    // The element answers "AXLineForIndex" and "AXRangeForLine" for the first, middle and last
    // index of its visible range (or of the whole text).
    bool reportsLines();

    // The range of the line that holds the index, its line feed included; none outside the text.
    std::optional<AXRange> lineRange(std::int64_t index);
    // The last character starts at least 0.9 × 3 first-character heights below the first; of
    // the last `boxlessEndPassed` + 1 characters, the last that has a box counts as the last.
    bool isMultiline(std::int64_t characterCount);
    static constexpr std::int64_t boxlessEndPassed = 16;

    // Straight to the calls, no memory, no retry.
    std::optional<AXRange> rangeForPosition(Point point) const { return m_calls.rangeForPosition(point); }
    std::optional<QString> stringForRange(AXRange range) const { return m_calls.stringForRange(range); }
    std::optional<Rect> boundsForRange(AXRange range) const { return m_calls.boundsForRange(range); }
    void measureCharactersAhead(const std::vector<std::int64_t>& indexes) const
    {
        m_calls.measureCharactersAhead(indexes);
    }

    // The lines in the visible range (or the whole text), up to `largestCount`, those meeting the
    // clip when one is given, blank lines inside the clip as wide as the clip. None for a text
    // that is not multi-line, when a line cannot be read, when `shouldStop` says so, or when no
    // line shows text.
    std::optional<std::vector<TextRangeTarget::Line>> visibleLines(
        const std::optional<Rect>& clip, int largestCount, const std::function<bool()>& shouldStop);

private:
    using Window = std::pair<AXRange, QString>;

    const Window* textAround(std::int64_t index, std::int64_t count);
    bool probeLine(std::int64_t index) const;

    const TextCalls& m_calls;
    std::optional<Window> m_text;
    std::optional<std::optional<std::int64_t>> m_characterCount;
    std::optional<std::optional<AXRange>> m_visibleRange;
    std::optional<bool> m_reportsLines;
};

} // namespace plim
