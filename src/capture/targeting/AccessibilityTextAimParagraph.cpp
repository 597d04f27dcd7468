#include "capture/targeting/AccessibilityTextAim.h"

#include "capture/elements/ResilientText.h"
#include "capture/elements/TextRangeTarget.h"
#include "model/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace plim::AccessibilityTarget {

namespace {

constexpr int monospacePasses = 4;
constexpr int otherSamples = 3;
constexpr double monospaceTolerance = 0.5;
constexpr char16_t firstVisibleUnit = 33;

// The line holding `index` read as a neighbour: its range must hold the index and end within the
// text, and its text without breaks must have usable bounds.
std::optional<TextRangeTarget::Line> neighbourLine(
    ResilientText& text, std::int64_t index, std::int64_t count)
{
    const std::optional<AXRange> range = text.lineRange(index);
    if (!range || range->location > index || index >= range->location + range->length) {
        return std::nullopt;
    }
    return lineOfRange(text, *range, count);
}

// A neighbour's range and text, read before its bounds: whether it can join the paragraph at all
// (not blank, touching, inside the visible window) is told by these, and its bounds, a call of
// their own, are asked only of a line that can.
struct Unmeasured {
    AXRange range;
    QString text;
};

std::optional<Unmeasured> unmeasuredLine(
    ResilientText& text, const std::optional<AXRange>& range, std::int64_t count)
{
    if (!range || range->length < 1 || range->location + range->length > count) {
        return std::nullopt;
    }
    std::optional<QString> lineText = text.stringForRange(*range);
    if (!lineText) {
        return std::nullopt;
    }
    return Unmeasured { *range, std::move(*lineText) };
}

// How the lines walked for a paragraph are placed: not at all (only their texts and ranges are
// read, and every line that touches joins), by their first character, or whole.
enum class Measure { none, firstCharacter, whole };

std::optional<TextRangeTarget::Line> measured(ResilientText& text, const Unmeasured& line, Measure how,
    const Rect& unplaced)
{
    if (how == Measure::none) {
        return TextRangeTarget::Line { line.range, line.text, unplaced };
    }
    const std::int64_t length = how == Measure::firstCharacter ? 1 : TextRangeTarget::lengthWithoutBreaks(line.text);
    const std::optional<Rect> bounds = text.boundsForRange(AXRange { line.range.location, length });
    if (!TextRangeTarget::isUsableRect(bounds)) {
        return std::nullopt;
    }
    return TextRangeTarget::Line { line.range, line.text, *bounds };
}

bool isBlankText(const QString& text)
{
    return !trimmedOrNil(text).has_value();
}

// The walk from `line` up, then down, to the lines of its paragraph: it ends at a blank line, a
// line that does not touch, the visible window's edge, a gap of `gapLimit` or more (unless
// `how` measures nothing), and one line past the largest paragraph.
std::deque<TextRangeTarget::Line> walkParagraph(ResilientText& text, const TextRangeTarget::Line& line,
    std::int64_t visibleStart, std::int64_t visibleLength, std::int64_t characterCount, double gapLimit, Measure how)
{
    std::deque<TextRangeTarget::Line> paragraph { line };
    const auto joins = [&](const Rect& upper, const Rect& lower) {
        return how == Measure::none || lower.minY() - upper.maxY() < gapLimit;
    };
    while (paragraph.front().range.location > 0) {
        const TextRangeTarget::Line& first = paragraph.front();
        const std::int64_t before = first.range.location - 1;
        std::optional<AXRange> range = text.lineRange(before);
        if (range && (range->location > before || before >= range->location + range->length)) {
            range.reset();
        }
        const std::optional<Unmeasured> candidate = unmeasuredLine(text, range, characterCount);
        const std::int64_t candidateEnd = candidate ? candidate->range.location + candidate->range.length : 0;
        if (!candidate || isBlankText(candidate->text) || candidateEnd != first.range.location
            || candidateEnd <= visibleStart) {
            break;
        }
        const std::optional<TextRangeTarget::Line> above = measured(text, *candidate, how, line.rect);
        if (!above || !joins(above->rect, first.rect)) {
            break;
        }
        paragraph.push_front(*above);
        if (paragraph.size() > std::size_t(largestParagraph)) {
            break;
        }
    }
    while (paragraph.size() <= std::size_t(largestParagraph) && paragraph.back().end() < characterCount) {
        const TextRangeTarget::Line& last = paragraph.back();
        std::optional<AXRange> range = text.lineRange(last.end());
        if (range && range->location < 0) {
            range.reset();
        }
        const std::optional<Unmeasured> candidate = unmeasuredLine(text, range, characterCount);
        if (!candidate || isBlankText(candidate->text) || candidate->range.location != last.end()
            || candidate->range.location >= visibleStart + visibleLength) {
            break;
        }
        const std::optional<TextRangeTarget::Line> below = measured(text, *candidate, how, line.rect);
        if (!below || !joins(last.rect, below->rect)) {
            break;
        }
        paragraph.push_back(*below);
    }
    return paragraph;
}

} // namespace

std::vector<TextRangeTarget::Line> paragraphLines(ResilientText& text, const TextRangeTarget::Line& line,
    std::int64_t visibleStart, std::int64_t visibleLength, std::int64_t characterCount)
{
    double referenceHeight = line.rect.height();
    const std::optional<Rect> first = text.boundsForRange(AXRange { line.range.location, 1 });
    if (TextRangeTarget::isUsableRect(first)) {
        referenceHeight = first->height();
    }
    const double gapLimit = referenceHeight / 2;
    const auto tooLong = [](const std::deque<TextRangeTarget::Line>& lines) {
        return lines.size() > std::size_t(largestParagraph);
    };
    // A run of touching lines longer than the largest paragraph (a file of short lines, a list)
    // is measured first by each line's first character: a toolkit that measures a range one
    // character at a time (GTK 3's text view) would take milliseconds for every line of it, only
    // for the pointed line to be taken alone. A run that the first characters break within the
    // largest paragraph is measured whole below, as any other.
    if (const std::deque<TextRangeTarget::Line> run
        = walkParagraph(text, line, visibleStart, visibleLength, characterCount, gapLimit, Measure::none);
        TextRangeTarget::isUsableRect(first) && tooLong(run)) {
        // Their first characters are known before any is measured: asked together.
        std::vector<std::int64_t> starts;
        for (const TextRangeTarget::Line& each : run) {
            starts.push_back(each.range.location);
        }
        text.measureCharactersAhead(starts);
        TextRangeTarget::Line placed = line;
        placed.rect = *first;
        if (tooLong(walkParagraph(
                text, placed, visibleStart, visibleLength, characterCount, gapLimit, Measure::firstCharacter))) {
            return { line };
        }
    }
    const std::deque<TextRangeTarget::Line> paragraph
        = walkParagraph(text, line, visibleStart, visibleLength, characterCount, gapLimit, Measure::whole);
    if (tooLong(paragraph)) {
        return { line };
    }
    return { paragraph.begin(), paragraph.end() };
}

bool isMonospaced(ResilientText& text, const TextRangeTarget::Line& line, std::int64_t characterCount)
{
    QSet<char16_t> seen;
    std::optional<double> narrow;
    std::optional<double> wide;
    std::vector<double> others;
    if (!sampleGlyphWidths(line, seen, narrow, wide, others, text)) {
        return false;
    }
    std::int64_t above = line.range.location;
    std::int64_t below = line.end();
    for (int passes = 0;; ++passes) {
        if (narrow && wide) {
            std::vector<double> widths = others;
            widths.push_back(*narrow);
            widths.push_back(*wide);
            const auto [smallest, largest] = std::minmax_element(widths.begin(), widths.end());
            return *largest - *smallest <= monospaceTolerance;
        }
        if (passes >= monospacePasses) {
            return false;
        }
        if (above > 0) {
            if (const std::optional<TextRangeTarget::Line> previous
                = neighbourLine(text, above - 1, characterCount)) {
                if (!sampleGlyphWidths(*previous, seen, narrow, wide, others, text)) {
                    return false;
                }
                above = previous->range.location;
            }
        }
        if (below < characterCount) {
            if (const std::optional<TextRangeTarget::Line> next
                = neighbourLine(text, below, characterCount)) {
                if (!sampleGlyphWidths(*next, seen, narrow, wide, others, text)) {
                    return false;
                }
                below = next->end();
            }
        }
    }
}

bool sampleGlyphWidths(const TextRangeTarget::Line& line, QSet<char16_t>& seen, std::optional<double>& narrow,
    std::optional<double>& wide, std::vector<double>& others, ResilientText& text)
{
    // Which characters are measured depends on the text alone (and on what was measured before
    // this line), not on their widths: they are chosen first and asked together.
    enum class Kind { narrow, wide, other };
    std::vector<std::pair<qsizetype, Kind>> chosen;
    bool narrowChosen = narrow.has_value();
    bool wideChosen = wide.has_value();
    std::size_t othersChosen = others.size();
    for (qsizetype offset = 0; offset < line.text.size(); ++offset) {
        const QChar unit = line.text.at(offset);
        if (unit.unicode() < firstVisibleUnit || unit.isSurrogate()) {
            continue;
        }
        if (seen.contains(unit.unicode())) {
            continue;
        }
        seen.insert(unit.unicode());
        const bool isNarrow = TextRangeTarget::narrowGlyphs().contains(unit.unicode());
        const bool isWide = TextRangeTarget::wideGlyphs().contains(unit.unicode());
        if (isNarrow) {
            if (narrowChosen) {
                continue;
            }
            narrowChosen = true;
        } else if (isWide) {
            if (wideChosen) {
                continue;
            }
            wideChosen = true;
        } else {
            if (othersChosen >= std::size_t(otherSamples)) {
                continue;
            }
            ++othersChosen;
        }
        chosen.emplace_back(offset, isNarrow ? Kind::narrow : isWide ? Kind::wide : Kind::other);
    }
    if (chosen.size() > 1) {
        std::vector<std::int64_t> indexes;
        for (const auto& [offset, kind] : chosen) {
            indexes.push_back(line.range.location + offset);
        }
        text.measureCharactersAhead(indexes);
    }
    for (const auto& [offset, kind] : chosen) {
        const std::optional<Rect> bounds = text.boundsForRange(AXRange { line.range.location + offset, 1 });
        if (!bounds || !std::isfinite(bounds->origin.x) || !std::isfinite(bounds->origin.y)
            || !std::isfinite(bounds->size.width) || !std::isfinite(bounds->size.height)
            || bounds->size.width <= 0 || bounds->size.height <= 0) {
            return false;
        }
        switch (kind) {
        case Kind::narrow:
            narrow = bounds->size.width;
            break;
        case Kind::wide:
            wide = bounds->size.width;
            break;
        case Kind::other:
            others.push_back(bounds->size.width);
            break;
        }
    }
    return true;
}

} // namespace plim::AccessibilityTarget
