#include "search/RelevancePage.h"

#include "search/SearchStopped.h"
#include "storage/JsonIdList.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace plim {

namespace {

// Up to this many tied clips (beyond a few per place on the page) each have their copy time
// read; more are found by walking the copy-time index.
constexpr std::size_t lookedUpTies = 64;
// The walk gives up after this many index rows per tied clip and reads the rest one by one: it
// only pays while the tied clips are not all far down the history.
constexpr std::size_t walkedRowsPerTie = 8;

QHash<std::int64_t, std::int64_t> copyTimes(DatabaseConnection& db, const std::vector<std::int64_t>& ids)
{
    QHash<std::int64_t, std::int64_t> times;
    if (ids.empty()) {
        return times;
    }
    times.reserve(qsizetype(ids.size()));
    db.forEachRow(u"SELECT c.id, c.last_copied_at_ms FROM json_each(?) page\n"
                  "CROSS JOIN clips c ON c.id = page.value"_qs,
        { jsonIdList(ids) }, [&](const RowView& row) {
            times.insert(row.int64(0), row.int64(1));
            return true;
        });
    return times;
}

} // namespace

std::vector<std::int64_t> RelevancePage::newest(
    DatabaseConnection& db, const std::vector<std::int64_t>& ids, std::size_t count)
{
    std::vector<std::int64_t> found;
    std::vector<std::int64_t> rest;
    if (ids.size() > 4 * count + lookedUpTies) {
        // The index lists the history newest first; the first `count` of the ids met on the way
        // are the newest of them.
        std::unordered_set<std::int64_t> waiting(ids.begin(), ids.end());
        std::size_t budget = walkedRowsPerTie * ids.size();
        found.reserve(count);
        db.forEachRow(u"SELECT id FROM clips INDEXED BY idx_clips_recent ORDER BY last_copied_at_ms DESC"_qs,
            {}, [&](const RowView& row) {
                if (waiting.erase(row.int64(0)) > 0) {
                    found.push_back(row.int64(0));
                }
                return found.size() < count && --budget > 0;
            });
        if (found.size() >= count) {
            return found;
        }
        // Every clip left was copied no later than the last one walked.
        rest.assign(waiting.begin(), waiting.end());
    } else {
        rest = ids;
    }
    const QHash<std::int64_t, std::int64_t> times = copyTimes(db, rest);
    const std::size_t more = std::min(rest.size(), count - found.size());
    std::partial_sort(rest.begin(), rest.begin() + std::ptrdiff_t(more), rest.end(),
        [&](std::int64_t a, std::int64_t b) { return times.value(a) > times.value(b); });
    found.insert(found.end(), rest.begin(), rest.begin() + std::ptrdiff_t(more));
    return found;
}

std::vector<RelevancePage::Entry> RelevancePage::find(DatabaseConnection& db, const QString& matches,
    const StatementArguments& arguments, std::int64_t offset, std::int64_t limit, const std::stop_token& stop)
{
    const std::size_t first = std::size_t(std::max<std::int64_t>(offset, 0));
    if (limit == 0) {
        return {};
    }
    // The first `keep` matches in page order are all the page needs. They are chosen as the
    // matches stream by, holding no more than them: the best ranked so far in a heap, worst on
    // top, and the matches ranked exactly as that worst one that found no room. Ranking is what
    // any full-text search pays for each match; keeping every match, or reading the clip rows of
    // all of them, is not.
    const std::size_t keep = limit < 0 ? std::numeric_limits<std::size_t>::max() : first + std::size_t(limit);
    const auto worseOnTop = [](const Entry& a, const Entry& b) { return a.score < b.score; };
    std::vector<Entry> best;
    std::vector<std::int64_t> tiedOutside;
    db.forEachRow(matches, arguments, [&](const RowView& row) {
        if (stop.stop_requested()) {
            return false;
        }
        const Entry entry { row.int64(0), row.real(1) };
        if (best.size() < keep) {
            best.push_back(entry);
            if (best.size() == keep) {
                std::make_heap(best.begin(), best.end(), worseOnTop);
            }
            return true;
        }
        const double cut = best.front().score;
        if (entry.score > cut) {
            return true;
        }
        if (entry.score == cut) {
            tiedOutside.push_back(entry.id);
            return true;
        }
        std::pop_heap(best.begin(), best.end(), worseOnTop);
        const std::int64_t dropped = best.back().id;
        best.back() = entry;
        std::push_heap(best.begin(), best.end(), worseOnTop);
        if (best.front().score == cut) {
            tiedOutside.push_back(dropped);
        } else {
            tiedOutside.clear(); // all ranked worse than the page now
        }
        return true;
    });
    if (stop.stop_requested()) {
        throw SearchStopped();
    }
    if (best.size() <= first) {
        return {};
    }

    std::vector<Entry> candidates; // the first `keep` matches in page order, in no order yet
    if (tiedOutside.empty()) {
        candidates = std::move(best);
    } else {
        // The page's last place takes the rank `cut`; every better match is on it, and of the
        // matches ranked `cut`, inside the heap or not, the newest that still fit.
        const double cut = best.front().score;
        std::vector<std::int64_t> tied = std::move(tiedOutside);
        candidates.reserve(best.size());
        for (const Entry& entry : best) {
            if (entry.score < cut) {
                candidates.push_back(entry);
            } else {
                tied.push_back(entry.id);
            }
        }
        for (const std::int64_t id : newest(db, tied, best.size() - candidates.size())) {
            candidates.push_back({ id, cut });
        }
    }
    if (first == 0) {
        return candidates;
    }

    // A later page starts among the candidates: their whole order decides where.
    std::vector<std::int64_t> ids;
    ids.reserve(candidates.size());
    for (const Entry& entry : candidates) {
        ids.push_back(entry.id);
    }
    const QHash<std::int64_t, std::int64_t> times = copyTimes(db, ids);
    std::sort(candidates.begin(), candidates.end(), [&](const Entry& a, const Entry& b) {
        return a.score != b.score ? a.score < b.score : times.value(a.id) > times.value(b.id);
    });
    return std::vector<Entry>(candidates.begin() + std::ptrdiff_t(first), candidates.end());
}

} // namespace plim
