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

const std::vector<std::size_t>& ScrolledBlocks::positionsOf(const QString& text) const
{
    static const std::vector<std::size_t> nothing;
    const auto found = m_positions.constFind(text);
    return found == m_positions.constEnd() ? nothing : *found;
}

void ScrolledBlocks::makeIndex()
{
    m_positions.clear();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        m_positions[blocks[b].text].push_back(b);
    }
    m_indexedCount = blocks.size();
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
        for (auto it = m_positions.begin(); it != m_positions.end(); ++it) {
            for (std::size_t& position : it.value()) {
                position += std::size_t(
                    std::upper_bound(oldBefore.begin(), oldBefore.end(), position) - oldBefore.begin());
            }
        }
    }
    for (const std::size_t position : insertedAt) {
        std::vector<std::size_t>& list = m_positions[blocks[position].text];
        list.insert(std::upper_bound(list.begin(), list.end(), position), position);
    }
    m_indexedCount = blocks.size();
}

double ScrolledBlocks::merge(const std::vector<Entry>& input, bool settled, double offset)
{
    const std::vector<Entry> entries = sortedInReadingOrder(input);
    if (entries.empty()) {
        return offset;
    }
    if (m_indexedCount != blocks.size() || (m_positions.isEmpty() && !blocks.empty())) {
        makeIndex();
    }
    const std::vector<bool> flags = fixedFlags(entries);

    // Registration over the blocks that are exact and not fixed, else over all that are not
    // fixed; only blocks with a piece's text can take part.
    const auto shiftOver = [&](bool exactOnly) {
        std::vector<double> differences;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            for (const std::size_t b : positionsOf(entries[i].text)) {
                const ScrolledBlock& block = blocks[b];
                if (!block.fixed && (block.exact || !exactOnly)) {
                    addDifferences(differences, entries[i].frame.minY(), flags[i], block.frame.minY());
                }
            }
        }
        return shiftOfDifferences(differences, offset);
    };
    std::optional<double> registered = shiftOver(true);
    if (!registered) {
        registered = shiftOver(false);
    }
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
        const std::vector<std::size_t>& sameText = positionsOf(entries[i].text);
        for (const std::size_t b : sameText) {
            const ScrolledBlock& block = blocks[b];
            if (block.fixed && withinLeft(block.frame, frame)
                && std::abs(block.frame.minY() - frame.minY()) <= rowTolerance && !isTaken(b)) {
                matches[i] = PieceMatch { qsizetype(b), 0, true };
                taken.push_back(b);
                break;
            }
        }
        if (matches[i].block != none) {
            continue;
        }
        double bestDeviation = std::numeric_limits<double>::infinity();
        for (const std::size_t b : sameText) {
            const ScrolledBlock& block = blocks[b];
            if (block.fixed || !withinLeft(block.frame, frame) || isTaken(b)) {
                continue;
            }
            const double implied = block.frame.minY() - frame.minY();
            const double deviation = std::abs(implied - running);
            if (deviation <= matchDistance && deviation < bestDeviation) {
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
            for (const std::size_t b : positionsOf(entries[i].text)) {
                const ScrolledBlock& block = blocks[b];
                if (!block.fixed && withinLeft(block.frame, frame)
                    && std::abs(block.frame.minY() - expectedTop) <= duplicateRange && !isTaken(b)) {
                    matches[i] = PieceMatch { qsizetype(b), 0, true };
                    taken.push_back(b);
                    break;
                }
            }
        }
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (matches[i].block == none) {
            continue;
        }
        ScrolledBlock& block = blocks[std::size_t(matches[i].block)];
        // A read that began inside the paragraph shows its first line as a paragraph's start.
        block.continues = block.continues || entries[i].continues;
        if (block.fixed || matches[i].placed) {
            block.frame = entries[i].frame;
            block.fixed = true;
        } else if (settled) {
            block.frame = entries[i].frame.offsetBy(0, shift);
            block.exact = true;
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

    lastRead = ScreenRead { offset, shift, entries };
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
