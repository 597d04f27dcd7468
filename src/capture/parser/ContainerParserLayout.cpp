/*
 * Arranges text boxes into lines and lines into paragraphs, and holds the tests for clipping and
 * badges. Boxes enter through lines(), which tidies their texts and then groups them by geometry,
 * or by line number when a frame is missing or too small. The geometric path marks tall boxes,
 * drops overlapped ones, sorts by top edge and gathers lines greedily; each step relies on the one
 * before. Paragraph building takes those lines in order and compares each with the paragraph so
 * far.
 */
#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserBasics.h"

#include "capture/parser/ContainerParserOverlap.h"
#include "capture/parser/ContainerParserTextMeasure.h"
#include "model/TextHelpers.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <queue>

namespace plim::ContainerParser {

namespace {

// A multiple of the median box height: with a median of 20, a box higher than 32 counts as tall.
constexpr double tallFactor = 1.6;
constexpr qsizetype badgeTextLength = 24;
constexpr double badgeInsetMin = 3;
constexpr double badgeInsetMax = 16;
constexpr double badgeInsetSkew = 3;
constexpr double badgeRoomAboveBelow = 1;
constexpr double badgeExtraHeight = 12;

std::vector<Line> linesByNumber(std::vector<TextBox> boxes)
{
    std::vector<Line> result;
    for (TextBox& box : boxes) {
        // Only the line just before is compared, so the numbers 1, 2, 1 give three lines. A
        // negative number matches nothing, and such a box starts a line of its own.
        if (!result.empty() && box.line >= 0 && box.line == result.back().back().line) {
            result.back().push_back(std::move(box));
        } else {
            result.push_back(Line { std::move(box) });
        }
    }
    return result;
}

// Greedy lines over boxes taken top to bottom: each box joins the earliest line holding a member
// it shares a line with. A member whose bottom lies at or above the current box's top can share
// with no later box (they come in order of their tops), so it leaves the search for good.
std::vector<std::vector<std::size_t>> greedyLines(
    const std::vector<Rect>& frames, const std::vector<std::size_t>& order)
{
    std::vector<std::vector<std::size_t>> result;
    // Ordered by line index, so the search meets the earliest line first. An unordered map would
    // make the choice between two fitting lines arbitrary.
    std::map<std::size_t, std::vector<std::size_t>> activeByLine;
    std::vector<bool> retired(frames.size(), false);
    using Bottom = std::pair<double, std::size_t>;
    // With std::greater the smallest bottom is on top, so the loop below can stop at the first
    // member that still reaches under the current top.
    std::priority_queue<Bottom, std::vector<Bottom>, std::greater<>> bottoms;

    for (std::size_t index : order) {
        const Rect& frame = frames[index];
        while (!bottoms.empty() && bottoms.top().first <= frame.minY()) {
            retired[bottoms.top().second] = true;
            bottoms.pop();
        }
        std::optional<std::size_t> joined;
        for (auto it = activeByLine.begin(); it != activeByLine.end() && !joined;) {
            auto& members = it->second;
            // Retired members are cleared out only when the search gets to their line. A line left
            // empty leaves the search but stays in the result, so the indices of the other lines
            // remain valid.
            std::erase_if(members, [&](std::size_t member) { return retired[member]; });
            if (members.empty()) {
                it = activeByLine.erase(it);
                continue;
            }
            for (std::size_t member : members) {
                if (sharesLine(frames[member], frame)) {
                    joined = it->first;
                    break;
                }
            }
            ++it;
        }
        // The size is read before the new line is added, which makes it that line's index.
        const std::size_t line = joined.value_or(result.size());
        if (!joined) {
            result.emplace_back();
        }
        result[line].push_back(index);
        activeByLine[line].push_back(index);
        bottoms.emplace(frame.maxY(), index);
    }
    return result;
}

// Needs at least one box, for the median, and a frame on every box, as each is dereferenced
// unchecked. lines() ensures both before it calls this.
std::vector<Line> linesByGeometry(std::vector<TextBox> boxes)
{
    const std::size_t count = boxes.size();
    std::vector<Rect> frames;
    frames.reserve(count);
    for (const TextBox& box : boxes) {
        frames.push_back(*box.frame);
    }

    std::vector<double> heights;
    heights.reserve(count);
    for (const Rect& frame : frames) {
        heights.push_back(frame.height());
    }
    std::sort(heights.begin(), heights.end());
    // For an even count this is the upper of the two middle values: heights 10, 12, 14 and 40 give
    // 14, so the limit is 22.4 and only the last box is tall.
    const double median = heights[count / 2];
    std::vector<bool> tall(count);
    for (std::size_t i = 0; i < count; ++i) {
        tall[i] = frames[i].height() > tallFactor * median;
    }

    const std::vector<bool> kept = keptAfterOverlap(frames, tall);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i) {
        if (kept[i]) {
            order.push_back(i);
        }
    }
    // greedyLines needs this order, because it retires members on the promise that no later box
    // starts higher. Being stable, the sort leaves boxes with equal tops in the order they came.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return frames[a].minY() < frames[b].minY(); });

    std::vector<Line> result;
    for (std::vector<std::size_t>& members : greedyLines(frames, order)) {
        const bool holdsTall
            = std::any_of(members.begin(), members.end(), [&](std::size_t i) { return tall[i]; });
        if (holdsTall) {
            // The members are positions in the incoming list, so sorting them by value restores
            // that order: 2, 0, 1 becomes 0, 1, 2. A tall box can span several rows, where sorting
            // by left edge would mix their words.
            std::stable_sort(members.begin(), members.end());
        } else {
            std::stable_sort(members.begin(), members.end(),
                [&](std::size_t a, std::size_t b) { return frames[a].minX() < frames[b].minX(); });
        }
        Line line;
        line.reserve(members.size());
        for (std::size_t i : members) {
            line.push_back(boxes[i]);
        }
        result.push_back(std::move(line));
    }
    return result;
}

QString renderedLines(const std::vector<Line>& lines)
{
    QStringList rendered;
    rendered.reserve(static_cast<qsizetype>(lines.size()));
    for (const Line& line : lines) {
        QStringList texts;
        for (const TextBox& box : line) {
            texts.append(boxText(box, box.isBadge));
        }
        rendered.append(texts.join(u' '));
    }
    return rendered.join(u'\n');
}

} // namespace

QString boxText(const TextBox& box, bool badge)
{
    return badge ? u'[' + box.text + u']' : box.text;
}

bool passesClip(const std::optional<Rect>& frame, const std::optional<Rect>& clip)
{
    if (!frame) {
        // A box without a frame can't be placed against a clip, so it passes only when there is
        // none.
        return !clip;
    }
    // Here both sides must be small, while the test under a clip rejects a frame for one small
    // side. A frame 1 wide and 10 high therefore passes without a clip and fails with one.
    if (frame->width() < 3 && frame->height() < 3) {
        return false;
    }
    if (!clip) {
        return true;
    }
    if (frame->width() < 2 || frame->height() < 2) {
        return false;
    }
    const Rect visible = frame->intersection(*clip);
    return !visible.isNull() && visible.width() >= 1 && visible.height() >= 0.5 * frame->height();
}

bool isBadge(const AXTreeNode& node, const AXTreeNode& parent, const QString& text)
{
    if (node.role != QStringLiteral("AXStaticText") || parent.role != QStringLiteral("AXGroup")) {
        return false;
    }
    if (parent.children.size() != 1 || characterCount(text) > badgeTextLength) {
        return false;
    }
    if (!node.frame || !parent.frame) {
        return false;
    }
    const Rect& inner = *node.frame;
    const Rect& outer = *parent.frame;
    const double left = inner.minX() - outer.minX();
    const double right = outer.maxX() - inner.maxX();
    auto withinInset = [](double inset) { return inset >= badgeInsetMin && inset <= badgeInsetMax; };
    // A text from x 8 to 50 in a group from 0 to 60 has insets of 8 and 10, which are in range and
    // differ by 2, so it passes. Insets of 4 and 10 are each in range but too uneven.
    if (!withinInset(left) || !withinInset(right) || std::abs(left - right) > badgeInsetSkew) {
        return false;
    }
    if (inner.minY() - outer.minY() < badgeRoomAboveBelow
        || outer.maxY() - inner.maxY() < badgeRoomAboveBelow) {
        return false;
    }
    // A text 14 high allows a group of up to 26, which keeps out a short text standing in a much
    // taller box.
    return outer.height() <= inner.height() + badgeExtraHeight;
}

namespace {

// A box's text with its white space collapsed. Only a text area read whole brings line feeds this
// far (every other text was collapsed when it was read): its lines stay lines.
QString collapsedBoxText(const QString& text)
{
    if (!text.contains(u'\n')) {
        return collapsedText(text);
    }
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        QString collapsed = collapsedText(line).trimmed();
        // Blank lines are dropped, so a text area's paragraphs end up on adjacent lines.
        if (!collapsed.isEmpty()) {
            lines << std::move(collapsed);
        }
    }
    return lines.join(u'\n');
}

} // namespace

std::vector<Line> lines(const std::vector<TextBox>& boxes)
{
    std::vector<TextBox> cleaned;
    cleaned.reserve(boxes.size());
    for (const TextBox& box : boxes) {
        QString text = collapsedBoxText(box.text);
        if (text.isEmpty()) {
            // Empty boxes go before the frames are tested, so one that has no frame can't force
            // the remaining boxes onto line numbers.
            continue;
        }
        TextBox copy = box;
        copy.text = std::move(text);
        cleaned.push_back(std::move(copy));
    }
    if (cleaned.empty()) {
        return {};
    }
    // It takes just one box without a usable frame to send the whole set to grouping by number;
    // the two ways are not mixed within a call.
    if (!std::all_of(cleaned.begin(), cleaned.end(), boxHasUsableFrame)) {
        return linesByNumber(std::move(cleaned));
    }
    return linesByGeometry(std::move(cleaned));
}

std::optional<QString> lineText(const std::vector<TextBox>& boxes)
{
    return trimmedOrNil(renderedLines(lines(boxes)));
}

namespace {

// A line joins the paragraph above when the gap between them is smaller than the smaller of
// the two line heights.
bool joinsParagraph(const Rect& line, const Rect& paragraph, double previousHeight)
{
    // With line heights of 16 and 20 and a paragraph ending at 100, a line starting at 115 joins
    // and one starting at 116 does not. An overlapping line has a negative gap and joins too,
    // given positive heights.
    return std::min(line.height(), previousHeight) > line.minY() - paragraph.maxY();
}

Rect lineFrame(const Line& line)
{
    Rect frame = Rect::null();
    for (const TextBox& box : line) {
        if (box.frame) {
            frame = frame.unionWith(*box.frame);
        }
    }
    // Still null when no box of the line has a frame, which the callers take as a line to skip.
    return frame;
}

} // namespace

std::vector<ParagraphLine> paragraphLines(const std::vector<TextBox>& boxes)
{
    std::vector<ParagraphLine> result;
    std::optional<Rect> paragraph;
    std::optional<double> previousHeight;
    for (const Line& line : lines(boxes)) {
        const Rect frame = lineFrame(line);
        if (frame.isNull()) {
            // Skipping leaves the paragraph and the previous height as they were, so the next line
            // with a frame is measured against the last one that had one.
            continue;
        }
        const bool joins = paragraph && previousHeight && joinsParagraph(frame, *paragraph, *previousHeight);
        // The frame grows with each joined line, so its bottom is the lowest reached so far, not
        // necessarily that of the line just before.
        paragraph = joins ? paragraph->unionWith(frame) : frame;
        previousHeight = frame.height();
        const std::optional<QString> text = trimmedOrNil(renderedLines({ line }));
        result.push_back(ParagraphLine { frame, text.value_or(QString()), joins });
    }
    return result;
}

std::vector<Paragraph> paragraphs(const std::vector<TextBox>& boxes)
{
    struct Block {
        Rect frame;
        std::vector<TextBox> boxes;
    };
    std::vector<Block> blocks;
    std::optional<double> previousHeight;
    for (const Line& line : lines(boxes)) {
        const Rect frame = lineFrame(line);
        if (frame.isNull()) {
            continue;
        }
        // The same joining test as in paragraphLines, on the same lines, so both split the text at
        // the same places; a change to one has to be made in the other.
        const bool joins
            = !blocks.empty() && previousHeight && joinsParagraph(frame, blocks.back().frame, *previousHeight);
        if (joins) {
            blocks.back().frame = blocks.back().frame.unionWith(frame);
            blocks.back().boxes.insert(blocks.back().boxes.end(), line.begin(), line.end());
        } else {
            blocks.push_back(Block { frame, line });
        }
        previousHeight = frame.height();
    }

    std::vector<Paragraph> result;
    result.reserve(blocks.size());
    for (const Block& block : blocks) {
        // The paragraph's boxes are laid out again on their own, so the median height is now the
        // paragraph's. A heading 40 high is tall among lines of 14, but alone its median is 40 and
        // it is not.
        result.push_back(
            Paragraph { block.frame, trimmedOrNil(renderedLines(lines(block.boxes))).value_or(QString()) });
    }
    return result;
}

} // namespace plim::ContainerParser
