#include "capture/scrolling/ScrolledBlocks.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim {

namespace {

constexpr qsizetype none = -1;

// What the matching found for one piece of a read.
struct PieceMatch {
    qsizetype block = none;
    // The shift this piece implies: its block's top minus its own top (0 for a piece that stays
    // where it was on screen).
    double shift = 0;
    // The piece stays in place on screen; its block takes the screen frame and becomes fixed.
    bool placed = false;
};

bool withinLeft(const Rect& a, const Rect& b)
{
    return std::abs(a.minX() - b.minX()) <= ScrolledBlocks::matchDistance;
}

} // namespace

bool ScrolledBlocks::readingOrder(const Rect& a, const Rect& b)
{
    if (std::abs(a.minY() - b.minY()) > rowTolerance) {
        return a.minY() < b.minY();
    }
    return a.minX() < b.minX();
}

std::vector<ScrolledBlocks::Entry> ScrolledBlocks::sortedInReadingOrder(std::vector<Entry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return readingOrder(a.frame, b.frame); });
    return entries;
}

std::vector<bool> ScrolledBlocks::fixedFlags(const std::vector<Entry>& entries) const
{
    std::vector<bool> flags(entries.size(), false);
    if (!lastRead) {
        return flags;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Rect& frame = entries[i].frame;
        for (const Entry& previous : lastRead->blocks) {
            if (previous.text == entries[i].text && withinLeft(previous.frame, frame)
                && std::abs(previous.frame.minY() - frame.minY()) <= rowTolerance
                && std::abs(previous.frame.height() - frame.height()) <= rowTolerance) {
                flags[i] = true;
                break;
            }
        }
    }
    return flags;
}

namespace {

// The shift most differences agree on (step 4 of the registration), the hint breaking ties.
std::optional<double> shiftOfDifferences(std::vector<double>& differences, double hint)
{
    if (differences.empty()) {
        return std::nullopt;
    }
    std::sort(differences.begin(), differences.end());

    const double halfWindow = 3 * ScrolledBlocks::rowTolerance;
    std::size_t low = 0;
    std::size_t high = 0; // one past the window's last element
    std::size_t bestCount = 0;
    double bestMedian = 0;
    for (double m : differences) {
        while (differences[low] < m - halfWindow) {
            ++low;
        }
        while (high < differences.size() && differences[high] <= m + halfWindow) {
            ++high;
        }
        const std::size_t count = high - low;
        const double median = differences[low + (count - 1) / 2];
        if (count > bestCount
            || (count == bestCount && std::abs(median - hint) < std::abs(bestMedian - hint))) {
            bestCount = count;
            bestMedian = median;
        }
    }
    return bestMedian;
}

// Adds the differences between a piece's top and the tops of the blocks it may be: a piece that
// sat at this very place in the last read says nothing about the shift when it meets its own old
// block.
void addDifferences(std::vector<double>& differences, double top, bool flagged, double candidate)
{
    if (flagged && std::abs(candidate - top) <= ScrolledBlocks::rowTolerance) {
        return;
    }
    differences.push_back(candidate - top);
}

} // namespace

std::optional<double> ScrolledBlocks::registerShift(const std::vector<Entry>& entries,
    const std::vector<bool>& flags, const std::vector<ScrolledBlock>& candidates, double hint)
{
    QHash<QString, std::vector<double>> tops;
    for (const ScrolledBlock& block : candidates) {
        tops[block.text].push_back(block.frame.minY());
    }
    std::vector<double> differences;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto found = tops.constFind(entries[i].text);
        if (found == tops.constEnd()) {
            continue;
        }
        for (double candidate : *found) {
            addDifferences(differences, entries[i].frame.minY(), flags[i], candidate);
        }
    }
    return shiftOfDifferences(differences, hint);
}

namespace {

// How far from the hint, in shift, the registration looks at each block first; a read's shift
// seldom strays further from its hint.
constexpr double nearReach = 1200;
// Ranges looked up by top are widened by this much, and what they give is then tested with the
// comparison the matching itself makes, so rounding never leaves out a block that matches.
constexpr double rangeSlack = 1;

} // namespace

const ScrolledBlocks::TextIndex* ScrolledBlocks::indexOf(const QString& text) const
{
    const auto found = m_index.constFind(text);
    return found == m_index.constEnd() ? nullptr : &*found;
}

namespace {

// The first of `list` (by top) whose top is at least `top`, and the first whose top is above it.
template <typename List> auto firstAtOrAbove(List& list, double top)
{
    return std::lower_bound(
        list.begin(), list.end(), top, [](const auto& placed, double value) { return placed.top < value; });
}

template <typename List> auto firstAbove(List& list, double top)
{
    return std::upper_bound(
        list.begin(), list.end(), top, [](double value, const auto& placed) { return value < placed.top; });
}

template <typename List> std::size_t countWithin(const List& list, double low, double high)
{
    return low > high ? 0 : std::size_t(firstAbove(list, high) - firstAtOrAbove(list, low));
}

// The width of the shift search's window (two halves of 3 × rowTolerance).
constexpr double windowWidth = 6 * ScrolledBlocks::rowTolerance;

} // namespace

void ScrolledBlocks::makeIndex()
{
    m_index.clear();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        TextIndex& entry = m_index[blocks[b].text];
        (blocks[b].fixed ? entry.fixed : entry.moving).push_back(PlacedTop { blocks[b].frame.minY(), b });
    }
    const auto byTop = [](const PlacedTop& a, const PlacedTop& b) {
        return a.top != b.top ? a.top < b.top : a.position < b.position;
    };
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        TextIndex& entry = it.value();
        std::sort(entry.moving.begin(), entry.moving.end(), byTop);
        std::sort(entry.fixed.begin(), entry.fixed.end(), byTop);
        std::size_t low = 0;
        entry.density = 0;
        for (std::size_t high = 0; high < entry.moving.size(); ++high) {
            while (entry.moving[low].top < entry.moving[high].top - windowWidth - rangeSlack) {
                ++low;
            }
            entry.density = std::max(entry.density, high - low + 1);
        }
    }
    m_indexedCount = blocks.size();
}

void ScrolledBlocks::unindex(std::size_t position)
{
    TextIndex& entry = m_index[blocks[position].text];
    std::vector<PlacedTop>& list = blocks[position].fixed ? entry.fixed : entry.moving;
    const auto found = std::find_if(firstAtOrAbove(list, blocks[position].frame.minY()), list.end(),
        [&](const PlacedTop& placed) { return placed.position == position; });
    if (found != list.end()) {
        list.erase(found);
    }
}

void ScrolledBlocks::index(std::size_t position)
{
    TextIndex& entry = m_index[blocks[position].text];
    const double top = blocks[position].frame.minY();
    std::vector<PlacedTop>& list = blocks[position].fixed ? entry.fixed : entry.moving;
    auto at = firstAtOrAbove(list, top);
    while (at != list.end() && at->top == top && at->position < position) {
        ++at;
    }
    list.insert(at, PlacedTop { top, position });
    if (!blocks[position].fixed) {
        // Any window holding this block and others placed before it lies within one window's
        // width on either side of it: counting there now keeps the density a bound however the
        // blocks move later.
        entry.density = std::max(entry.density, countWithin(list, top - windowWidth - rangeSlack, top + windowWidth + rangeSlack));
    }
}

void ScrolledBlocks::indexInsertions(const std::vector<std::size_t>& insertedAt, std::size_t oldCount)
{
    // The j-th new block has insertedAt[j] - j old blocks before it; an old block at i moves
    // down by the number of new blocks with no more than i old blocks before them. When every
    // new block came after every old one, nothing moves.
    std::vector<std::size_t> oldBefore;
    oldBefore.reserve(insertedAt.size());
    for (std::size_t j = 0; j < insertedAt.size(); ++j) {
        oldBefore.push_back(insertedAt[j] - j);
    }
    if (!oldBefore.empty() && oldBefore.front() < oldCount) {
        for (auto it = m_index.begin(); it != m_index.end(); ++it) {
            for (std::vector<PlacedTop>* list : { &it.value().moving, &it.value().fixed }) {
                for (PlacedTop& placed : *list) {
                    placed.position += std::size_t(
                        std::upper_bound(oldBefore.begin(), oldBefore.end(), placed.position) - oldBefore.begin());
                }
            }
        }
    }
    for (const std::size_t position : insertedAt) {
        index(position);
    }
    m_indexedCount = blocks.size();
}

std::optional<double> ScrolledBlocks::shiftOver(
    const std::vector<Entry>& entries, const std::vector<bool>& flags, bool exactOnly, double hint) const
{
    const auto takesPart = [&](const PlacedTop& placed) { return !exactOnly || blocks[placed.position].exact; };
    // First the blocks whose shift lies near the hint. Every window of the search centred within
    // nearReach - halfWindow of the hint holds only differences gathered here, so its count is
    // the one the whole search would find. A window further out can hold no more than, for each
    // piece, the fewer of its text's density and of its copies beyond the near ones; when the
    // best near window has more than all of that, it is the search's answer.
    const double halfWindow = windowWidth / 2;
    std::vector<double> near;
    std::size_t farBound = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TextIndex* entry = indexOf(entries[i].text);
        if (!entry) {
            continue;
        }
        const double top = entries[i].frame.minY();
        const auto end = firstAbove(entry->moving, top + hint + nearReach + rangeSlack);
        for (auto it = firstAtOrAbove(entry->moving, top + hint - nearReach - rangeSlack); it != end; ++it) {
            if (takesPart(*it)) {
                addDifferences(near, top, flags[i], it->top);
            }
        }
        const double reach = nearReach - 2 * halfWindow - rangeSlack;
        const std::size_t far
            = entry->moving.size() - countWithin(entry->moving, top + hint - reach, top + hint + reach);
        farBound += std::min(far, entry->density);
    }
    if (!near.empty()) {
        std::sort(near.begin(), near.end());
        std::size_t low = 0;
        std::size_t high = 0;
        std::size_t bestCount = 0;
        double bestMedian = 0;
        for (double m : near) {
            while (near[low] < m - halfWindow) {
                ++low;
            }
            while (high < near.size() && near[high] <= m + halfWindow) {
                ++high;
            }
            if (std::abs(m - hint) > nearReach - halfWindow) {
                continue;
            }
            const std::size_t count = high - low;
            const double median = near[low + (count - 1) / 2];
            if (count > bestCount || (count == bestCount && std::abs(median - hint) < std::abs(bestMedian - hint))) {
                bestCount = count;
                bestMedian = median;
            }
        }
        if (bestCount > farBound) {
            return bestMedian;
        }
    }
    // Far copies might win: every block of the pieces' texts takes part.
    std::vector<double> differences;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (const TextIndex* entry = indexOf(entries[i].text)) {
            for (const PlacedTop& placed : entry->moving) {
                if (takesPart(placed)) {
                    addDifferences(differences, entries[i].frame.minY(), flags[i], placed.top);
                }
            }
        }
    }
    return shiftOfDifferences(differences, hint);
}

double ScrolledBlocks::merge(const std::vector<Entry>& input, bool settled, double offset)
{
    const std::vector<Entry> entries = sortedInReadingOrder(input);
    if (entries.empty()) {
        return offset;
    }
    if (m_indexedCount != blocks.size() || (m_index.isEmpty() && !blocks.empty())) {
        makeIndex();
    }
    const std::vector<bool> flags = fixedFlags(entries);

    // Registration over the blocks that are exact and not fixed, else over all that are not
    // fixed; only blocks with a piece's text can take part.
    std::optional<double> registered = shiftOver(entries, flags, true, offset);
    if (!registered) {
        registered = shiftOver(entries, flags, false, offset);
    }
    const bool measured = registered.has_value();
    if (!registered) {
        const bool allFlagged = std::all_of(flags.begin(), flags.end(), [](bool flag) { return flag; });
        registered = lastRead && allFlagged ? lastRead->shift : offset;
    }
    const double shift = *registered;

    // Match the pieces to known blocks, each block at most once.
    std::vector<PieceMatch> matches(entries.size());
    std::vector<std::size_t> taken; // no more than the read's pieces
    const auto isTaken = [&](std::size_t b) { return std::find(taken.begin(), taken.end(), b) != taken.end(); };
    double running = shift;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Rect& frame = entries[i].frame;
        const TextIndex* sameText = indexOf(entries[i].text);
        if (!sameText) {
            continue;
        }
        // The first fixed block, in reading order, still at the piece's place on screen.
        std::size_t found = blocks.size();
        for (const PlacedTop& placed : sameText->fixed) {
            const ScrolledBlock& block = blocks[placed.position];
            if (placed.position < found && withinLeft(block.frame, frame)
                && std::abs(block.frame.minY() - frame.minY()) <= rowTolerance && !isTaken(placed.position)) {
                found = placed.position;
            }
        }
        if (found < blocks.size()) {
            matches[i] = PieceMatch { qsizetype(found), 0, true };
            taken.push_back(found);
            continue;
        }
        // Else the moving block nearest the running shift, the first in reading order among
        // equally near ones.
        double bestDeviation = std::numeric_limits<double>::infinity();
        const double expected = frame.minY() + running;
        const auto end = firstAbove(sameText->moving, expected + matchDistance + rangeSlack);
        for (auto it = firstAtOrAbove(sameText->moving, expected - matchDistance - rangeSlack); it != end; ++it) {
            const std::size_t b = it->position;
            const ScrolledBlock& block = blocks[b];
            if (!withinLeft(block.frame, frame) || isTaken(b)) {
                continue;
            }
            const double implied = block.frame.minY() - frame.minY();
            const double deviation = std::abs(implied - running);
            if (deviation <= matchDistance
                && (deviation < bestDeviation
                    || (deviation == bestDeviation && qsizetype(b) < matches[i].block))) {
                bestDeviation = deviation;
                matches[i] = PieceMatch { qsizetype(b), implied, false };
            }
        }
        if (matches[i].block != none) {
            running = matches[i].shift;
            taken.push_back(std::size_t(matches[i].block));
        }
    }

    // After a jump of the shift, a piece that stayed where it was in the last read is a toolbar
    // or a sticky header: tie it to its old block, wherever the jump would have put it.
    if (lastRead && std::abs(shift - lastRead->shift) >= fixedShiftMinimum) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!flags[i] || matches[i].block != none) {
                continue;
            }
            const Rect& frame = entries[i].frame;
            const double expectedTop = frame.minY() + lastRead->shift;
            const TextIndex* sameText = indexOf(entries[i].text);
            if (!sameText) {
                continue;
            }
            // The first moving block, in reading order, within reach of where it was.
            std::size_t found = blocks.size();
            const auto end = firstAbove(sameText->moving, expectedTop + duplicateRange + rangeSlack);
            for (auto it = firstAtOrAbove(sameText->moving, expectedTop - duplicateRange - rangeSlack); it != end;
                 ++it) {
                const ScrolledBlock& block = blocks[it->position];
                if (it->position < found && withinLeft(block.frame, frame)
                    && std::abs(block.frame.minY() - expectedTop) <= duplicateRange && !isTaken(it->position)) {
                    found = it->position;
                }
            }
            if (found < blocks.size()) {
                matches[i] = PieceMatch { qsizetype(found), 0, true };
                taken.push_back(found);
            }
        }
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (matches[i].block == none) {
            continue;
        }
        const std::size_t b = std::size_t(matches[i].block);
        ScrolledBlock& block = blocks[b];
        // A read that began inside the paragraph shows its first line as a paragraph's start.
        block.continues = block.continues || entries[i].continues;
        if (block.fixed || matches[i].placed) {
            unindex(b);
            block.frame = entries[i].frame;
            block.fixed = true;
            index(b);
        } else if (settled) {
            unindex(b);
            block.frame = entries[i].frame.offsetBy(0, shift);
            block.exact = true;
            index(b);
        }
    }

    // Insert the new pieces between the blocks of their matched neighbours.
    const std::size_t oldCount = blocks.size();
    std::vector<std::size_t> insertedAt; // ascending, as they stand now
    qsizetype lastHandled = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (matches[i].block != none) {
            lastHandled = matches[i].block;
            continue;
        }
        const Rect& frame = entries[i].frame;
        double useShift = shift;
        if (!settled) {
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < entries.size(); ++j) {
                if (matches[j].block == none || matches[j].placed) {
                    continue;
                }
                const double distance = std::abs(entries[j].frame.minY() - frame.minY());
                if (distance < nearest) {
                    nearest = distance;
                    useShift = matches[j].shift;
                }
            }
        }
        const Rect newFrame = frame.offsetBy(0, useShift);
        qsizetype upper = qsizetype(blocks.size());
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (matches[j].block != none) {
                upper = matches[j].block;
                break;
            }
        }
        qsizetype position = lastHandled + 1;
        while (position < upper && blocks[std::size_t(position)].frame.minY() <= newFrame.minY()) {
            ++position;
        }
        blocks.insert(blocks.begin() + position,
            ScrolledBlock { newFrame, entries[i].text, settled, false, entries[i].continues });
        for (PieceMatch& match : matches) {
            if (match.block >= position) {
                ++match.block;
            }
        }
        for (std::size_t& at : insertedAt) {
            if (at >= std::size_t(position)) {
                ++at;
            }
        }
        insertedAt.insert(
            std::upper_bound(insertedAt.begin(), insertedAt.end(), std::size_t(position)), std::size_t(position));
        lastHandled = position;
    }
    if (!insertedAt.empty()) {
        indexInsertions(insertedAt, oldCount);
    }

    lastRead = ScreenRead { offset, shift, entries, measured };
    return shift;
}

std::vector<ScrolledBlocks::Entry> ScrolledBlocks::orderedBlocks(
    const std::optional<Rect>& clip, double offset) const
{
    QHash<QString, std::vector<double>> exactTops;
    for (const ScrolledBlock& block : blocks) {
        if (block.exact && !block.fixed) {
            exactTops[block.text].push_back(block.frame.minY());
        }
    }
    std::vector<Entry> result;
    for (const ScrolledBlock& block : blocks) {
        // A piece taken for one that stays in place, because a read gave it at its old place while
        // the rest moved (a browser's bounds of a row it has not drawn again), that a settled read
        // then placed in the content, is content: its screen copy goes.
        if (block.fixed && exactTops.contains(block.text)) {
            continue;
        }
        if (!block.exact && !block.fixed) {
            const auto found = exactTops.constFind(block.text);
            if (found != exactTops.constEnd() && std::any_of(found->begin(), found->end(), [&](double top) {
                    return std::abs(top - block.frame.minY()) <= duplicateRange;
                })) {
                continue;
            }
        }
        const Rect frame = block.fixed ? block.frame : block.frame.offsetBy(0, -offset);
        if (!clip || frame.intersects(*clip)) {
            result.push_back(Entry { block.text, frame, block.continues });
        }
    }
    return result;
}

std::optional<QString> ScrolledBlocks::text(const std::optional<Rect>& clip, double offset) const
{
    QString text;
    std::optional<Rect> above;
    for (const Entry& entry : orderedBlocks(clip, offset)) {
        if (entry.text.isEmpty()) {
            continue;
        }
        if (above) {
            // A line joins the one above it only where it still sits right below it: a piece
            // between them, or a gap, ends the paragraph.
            const bool joins = entry.continues
                && std::min(entry.frame.height(), above->height()) > entry.frame.minY() - above->maxY()
                && entry.frame.minY() >= above->minY();
            text += joins ? QStringLiteral("\n") : QStringLiteral("\n\n");
        }
        text += entry.text;
        above = entry.frame;
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace plim
