/*
 * Finds by how many rows a strip's content moved between two samples, by sliding one list of row
 * levels over the other. A shift k pairs row l of the later sample with row l + k of the earlier
 * one, so a positive result means the content moved up. Each shift gets a mean difference as its
 * cost, and among those close to the cheapest the one nearest the expected shift is chosen. A flat
 * strip, a poor best match or an undecidable tie between distant shifts gives no result.
 */
#include "capture/scrolling/StripScroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace plim::StripScroll {

namespace {

constexpr int minimumRows = 32;
// A best match must differ by at most this share of the contrast.
constexpr double bestCostShare = 0.5;
// Shifts whose cost lies this share of the contrast above the best are candidates too.
constexpr double candidateShare = 0.04;
// Candidates this close to the choice are the same match.
constexpr int sameMatchRows = 3;
// How far an ambiguous choice may lie from the expected shift.
constexpr int nearExpectedRows = 12;
constexpr int largeExpectedRows = 35;

} // namespace

std::optional<int> estimateShift(const std::vector<float>& previous, const std::vector<float>& next,
    int maxShift, int expected, bool ignoreExpected)
{
    const int n = static_cast<int>(std::min(previous.size(), next.size()));
    if (n < minimumRows || maxShift < 0) {
        return std::nullopt;
    }
    double mean = 0;
    for (int l = 0; l < n; ++l) {
        mean += previous[l];
    }
    mean /= n;
    double contrast = 0;
    for (int l = 0; l < n; ++l) {
        contrast += std::abs(previous[l] - mean);
    }
    // The mean deviation of the earlier sample is the yardstick for both cost limits below, which
    // therefore scale with how strongly the strip varies.
    contrast /= n;
    // Written so that a strip holding NaN counts as flat.
    if (!(contrast >= minimumContrast)) {
        return std::nullopt;
    }

    // With n = 100 the shift stops at 67 rows, which leaves 33 rows to compare.
    const int range = std::min(maxShift, n - n / 3);
    const int minimumOverlap = n / 3;
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> costs(static_cast<std::size_t>(2 * range + 1), infinity);
    double best = infinity;
    for (int k = -range; k <= range; ++k) {
        // Keeps l and l + k both inside the samples: for n = 100, k = 10 compares rows 0 to 89 and
        // k = -10 rows 10 to 99.
        const int first = std::max(0, -k);
        const int last = std::min(n, n - k); // exclusive
        const int overlap = last - first;
        if (overlap < minimumOverlap || overlap <= 0) {
            continue;
        }
        double sum = 0;
        for (int l = first; l < last; ++l) {
            sum += std::abs(static_cast<double>(next[l]) - previous[l + k]);
        }
        const double cost = sum / overlap;
        costs[static_cast<std::size_t>(k + range)] = cost;
        best = std::min(best, cost);
    }
    if (!std::isfinite(best) || best > bestCostShare * contrast) {
        return std::nullopt;
    }

    // With a contrast of 20 and a best cost of 2, shifts costing up to 2.8 stay in play. The best
    // shift itself always qualifies, so a choice exists after the loop.
    const double candidateLimit = best + candidateShare * contrast;
    const int reference = ignoreExpected ? 0 : expected;
    std::vector<int> candidates;
    std::optional<int> choice;
    double choiceCost = infinity;
    for (int k = -range; k <= range; ++k) {
        const double cost = costs[static_cast<std::size_t>(k + range)];
        if (!(cost <= candidateLimit)) {
            continue;
        }
        candidates.push_back(k);
        const long distance = std::labs(static_cast<long>(k) - reference);
        const long choiceDistance = choice ? std::labs(static_cast<long>(*choice) - reference) : 0;
        // Nearness to the reference goes before cost; cost decides only between two shifts equally
        // far on either side.
        if (!choice || distance < choiceDistance || (distance == choiceDistance && cost < choiceCost)) {
            choice = k;
            choiceCost = cost;
        }
    }

    const bool unambiguous = std::all_of(
        candidates.begin(), candidates.end(), [&](int k) { return std::abs(k - *choice) <= sameMatchRows; });
    if (unambiguous) {
        return choice;
    }
    if (ignoreExpected) {
        return std::nullopt;
    }
    const long away = std::labs(static_cast<long>(*choice) - expected);
    const long magnitude = std::labs(static_cast<long>(expected));
    // An expected shift of 60 allows 20 rows of deviation, one of 35 or less allows 12.
    const long allowed = magnitude > largeExpectedRows ? magnitude / 3 : nearExpectedRows;
    if (away <= allowed) {
        return choice;
    }
    return std::nullopt;
}

} // namespace plim::StripScroll
