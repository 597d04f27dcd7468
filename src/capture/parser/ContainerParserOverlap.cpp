#include "capture/parser/ContainerParserOverlap.h"
#include "capture/parser/ContainerParserBasics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace plim::ContainerParser {

namespace {

// Below this many boxes the pairwise test is cheaper than building a grid.
constexpr std::size_t gridThreshold = 48;
// A box spanning more cells than this is compared with every box instead.
constexpr double mostCellsPerBox = 64;
// Cell indexes stay well inside 32 bits.
constexpr double largestCellIndex = 1e9;

bool drops(const Rect& box, const Rect& later)
{
    const Rect overlap = box.intersection(later);
    if (overlap.isNull()) {
        return false;
    }
    if (area(overlap) >= 0.5 * area(box)) {
        return true;
    }
    return sharesLine(box, later)
        && overlap.width() >= std::max(4.0, 0.25 * std::min(box.width(), later.width()));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct CellSpan {
    std::int64_t x0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y0 = 0;
    std::int64_t y1 = 0;
};

// The cells a frame touches (edges included), or nothing when the frame is too large, too far out
// or not finite to be placed in the grid.
std::optional<CellSpan> cellSpan(const Rect& frame, double cellWidth, double cellHeight)
{
    const double x0 = std::floor(frame.minX() / cellWidth);
    const double x1 = std::floor(frame.maxX() / cellWidth);
    const double y0 = std::floor(frame.minY() / cellHeight);
    const double y1 = std::floor(frame.maxY() / cellHeight);
    for (double value : { x0, x1, y0, y1 }) {
        if (!std::isfinite(value) || std::abs(value) > largestCellIndex) {
            return std::nullopt;
        }
    }
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > mostCellsPerBox) {
        return std::nullopt;
    }
    return CellSpan { static_cast<std::int64_t>(x0), static_cast<std::int64_t>(x1),
        static_cast<std::int64_t>(y0), static_cast<std::int64_t>(y1) };
}

std::uint64_t cellKey(std::int64_t x, std::int64_t y)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

std::vector<bool> keptPairwise(const std::vector<Rect>& frames, const std::vector<bool>& tall)
{
    std::vector<bool> kept(frames.size(), true);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (tall[i]) {
            continue;
        }
        for (std::size_t j = i + 1; j < frames.size(); ++j) {
            if (!tall[j] && drops(frames[i], frames[j])) {
                kept[i] = false;
                break;
            }
        }
    }
    return kept;
}

} // namespace

bool sharesLine(const Rect& a, const Rect& b)
{
    const double overlap = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return overlap >= 0.5 * std::min(a.height(), b.height());
}

std::vector<bool> keptAfterOverlap(const std::vector<Rect>& frames, const std::vector<bool>& tall)
{
    const std::size_t count = frames.size();
    if (count < gridThreshold) {
        return keptPairwise(frames, tall);
    }

    std::vector<double> widths;
    std::vector<double> heights;
    for (const Rect& frame : frames) {
        widths.push_back(frame.width());
        heights.push_back(frame.height());
    }
    const double cellWidth = std::max(median(widths), 1.0);
    const double cellHeight = std::max(median(heights), 1.0);

    // Only boxes that are not tall can drop another, so only they are placed.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells;
    std::vector<std::size_t> unplaced;
    std::vector<std::optional<CellSpan>> spans(count);
    for (std::size_t j = 0; j < count; ++j) {
        spans[j] = cellSpan(frames[j], cellWidth, cellHeight);
        if (tall[j]) {
            continue;
        }
        if (!spans[j]) {
            unplaced.push_back(j);
            continue;
        }
        for (std::int64_t x = spans[j]->x0; x <= spans[j]->x1; ++x) {
            for (std::int64_t y = spans[j]->y0; y <= spans[j]->y1; ++y) {
                cells[cellKey(x, y)].push_back(j);
            }
        }
    }

    std::vector<bool> kept(count, true);
    // The last box index each candidate was tested for, so a box met in several cells is tested once.
    std::vector<std::size_t> testedFor(count, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (tall[i]) {
            continue;
        }
        auto test = [&](std::size_t j) {
            if (j <= i || tall[j] || testedFor[j] == i) {
                return false;
            }
            testedFor[j] = i;
            return drops(frames[i], frames[j]);
        };
        bool dropped = false;
        if (!spans[i]) {
            for (std::size_t j = i + 1; j < count && !dropped; ++j) {
                dropped = test(j);
            }
        } else {
            for (std::size_t j : unplaced) {
                if ((dropped = test(j))) {
                    break;
                }
            }
            for (std::int64_t x = spans[i]->x0; x <= spans[i]->x1 && !dropped; ++x) {
                for (std::int64_t y = spans[i]->y0; y <= spans[i]->y1 && !dropped; ++y) {
                    const auto found = cells.find(cellKey(x, y));
                    if (found == cells.end()) {
                        continue;
                    }
                    for (std::size_t j : found->second) {
                        if ((dropped = test(j))) {
                            break;
                        }
                    }
                }
            }
        }
        kept[i] = !dropped;
    }
    return kept;
}

} // namespace plim::ContainerParser
