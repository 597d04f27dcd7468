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
        const double top = entries[i].frame.minY();
        for (double candidate : *found) {
            // A piece that sat at this very place in the last read says nothing about the shift
            // when it meets its own old block.
            if (flags[i] && std::abs(candidate - top) <= rowTolerance) {
                continue;
            }
            differences.push_back(candidate - top);
        }
    }
    if (differences.empty()) {
        return std::nullopt;
    }
    std::sort(differences.begin(), differences.end());

    const double halfWindow = 3 * rowTolerance;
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

double ScrolledBlocks::merge(const std::vector<Entry>& input, bool settled, double offset)
{
    const std::vector<Entry> entries = sortedInReadingOrder(input);
    if (entries.empty()) {
        return offset;
    }
    const std::vector<bool> flags = fixedFlags(entries);

    std::vector<ScrolledBlock> exactBlocks;
    std::vector<ScrolledBlock> movingBlocks;
    for (const ScrolledBlock& block : blocks) {
        if (!block.fixed) {
            movingBlocks.push_back(block);
            if (block.exact) {
                exactBlocks.push_back(block);
            }
        }
    }
    std::optional<double> registered = registerShift(entries, flags, exactBlocks, offset);
    if (!registered) {
        registered = registerShift(entries, flags, movingBlocks, offset);
    }
    if (!registered) {
        const bool allFlagged = std::all_of(flags.begin(), flags.end(), [](bool flag) { return flag; });
        registered = lastRead && allFlagged ? lastRead->shift : offset;
    }
    const double shift = *registered;

    // Match the pieces to known blocks, each block at most once.
    std::vector<PieceMatch> matches(entries.size());
    std::vector<bool> taken(blocks.size(), false);
    double running = shift;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Rect& frame = entries[i].frame;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const ScrolledBlock& block = blocks[b];
            if (!taken[b] && block.fixed && block.text == entries[i].text && withinLeft(block.frame, frame)
                && std::abs(block.frame.minY() - frame.minY()) <= rowTolerance) {
                matches[i] = PieceMatch { qsizetype(b), 0, true };
                taken[b] = true;
                break;
            }
        }
        if (matches[i].block != none) {
            continue;
        }
        double bestDeviation = std::numeric_limits<double>::infinity();
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const ScrolledBlock& block = blocks[b];
            if (taken[b] || block.fixed || block.text != entries[i].text || !withinLeft(block.frame, frame)) {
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
            taken[std::size_t(matches[i].block)] = true;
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
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                const ScrolledBlock& block = blocks[b];
                if (!taken[b] && !block.fixed && block.text == entries[i].text
                    && withinLeft(block.frame, frame)
                    && std::abs(block.frame.minY() - expectedTop) <= duplicateRange) {
                    matches[i] = PieceMatch { qsizetype(b), 0, true };
                    taken[b] = true;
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
        if (block.fixed || matches[i].placed) {
            block.frame = entries[i].frame;
            block.fixed = true;
        } else if (settled) {
            block.frame = entries[i].frame.offsetBy(0, shift);
            block.exact = true;
        }
    }

    // Insert the new pieces between the blocks of their matched neighbours.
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
        blocks.insert(blocks.begin() + position, ScrolledBlock { newFrame, entries[i].text, settled, false });
        for (PieceMatch& match : matches) {
            if (match.block >= position) {
                ++match.block;
            }
        }
        lastHandled = position;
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
            result.push_back(Entry { block.text, frame });
        }
    }
    return result;
}

std::optional<QString> ScrolledBlocks::text(const std::optional<Rect>& clip, double offset) const
{
    QStringList texts;
    for (const Entry& entry : orderedBlocks(clip, offset)) {
        if (!entry.text.isEmpty()) {
            texts.append(entry.text);
        }
    }
    if (texts.isEmpty()) {
        return std::nullopt;
    }
    return texts.join(QStringLiteral("\n\n"));
}

} // namespace plim
