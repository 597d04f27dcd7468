#pragma once

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseWriter.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace plim {

class Log;

// Gives an existing history's full-text table new index options without stopping the program
// for it. The options of an FTS5 table are fixed when it is made, so a table with the new ones,
// "clip_fts_next", is made empty beside "clip_fts" and filled with the clips in id order, a batch
// per write transaction, while "clip_fts" goes on serving every search. The row of
// "clip_fts_rebuild" holds the highest id copied so far (NULL before the first batch); triggers
// keep the new table in step for clips at or below it (an insert, a delete, a change of text),
// and the batches pick up everything above it, including clips stored meanwhile. So the new
// table holds exactly the clips at or below the mark after every commit, and a program that stops
// or crashes anywhere loses nothing: the clips table is never touched, a batch cut short is rolled
// back, and the next start goes on from the mark. Once no clip is left above it, one transaction
// drops the old table's triggers, renames the old table "clip_fts_retired" and the new one
// "clip_fts", and gives it the usual triggers. Dropping the old table there would hold the writer
// while SQLite frees every page of its index (about a second at 50,000 clips, tens of seconds at
// a million); instead later steps empty "clip_fts_retired" a batch of rows at a time and drop it
// when it is empty. Its existence is the mark of that work, so it too resumes after a stop.
class FullTextRebuild {
public:
    // Where a test can cut a step short (its hook throws there, and the step is rolled back).
    enum class Point {
        batchCopied, // a batch is in the new table, its mark not yet moved
        oldTableSetAside, // the swap has renamed the old table, not yet the new one
        oldRowsDeleted, // a batch of the set-aside table's rows is deleted
        oldTableDropped, // the emptied table is dropped
    };
    using Interruption = std::function<void(Point)>;

    // Clips copied by one step. A step of this many keeps a new copy waiting for the writer a few
    // tens of milliseconds at most, even on a loaded machine.
    static constexpr int batchSize = 100;
    // While the old table is emptied, a step deletes as many of its index pages (a database page
    // each), or this many times as many of its small rows (a term, a clip's size: a few bytes).
    static constexpr int smallRowsPerPage = 20;
    // The rest between two steps, so a long history's rebuild leaves the writer and the disk to
    // the program most of the time.
    static constexpr std::chrono::milliseconds pause { 25 };

    // Inside a migration's transaction: makes the new table (with FTS5 options `options`, e.g.
    // "prefix='2 3 4'"), its mark and triggers; when there is no clip yet, swaps at once.
    static void begin(DatabaseConnection& db, const QString& options);
    // Whether a rebuild is under way: begun and not yet swapped in, or swapped in with the old
    // table not yet gone.
    static bool isPending(DatabaseConnection& db);
    // Whether the new table is still being filled (not yet swapped in).
    static bool isCopying(DatabaseConnection& db);
    // One step, inside the caller's write transaction: copies up to `count` clips above the
    // mark, or swaps when there are none; after the swap, deletes up to `count` of the old
    // table's index pages (or `count` × smallRowsPerPage of its small rows), or drops it when
    // it is empty. Answers whether the rebuild is done (true as well when none is pending).
    static bool step(DatabaseConnection& db, int count = batchSize, const Interruption& interrupt = {});
    // Steps, each in a write transaction of its own with `rest` between them, until the rebuild
    // is done (true) or `stop` is requested (false). Throws what a step throws.
    static bool run(DatabaseWriter& writer, const std::stop_token& stop, std::chrono::milliseconds rest = pause,
        int count = batchSize);

    // Runs a pending rebuild on a thread of its own; destroying it stops the thread between two
    // steps and waits for it. A failure is logged to the "database" category and the rebuild is
    // left for the next start.
    FullTextRebuild(std::shared_ptr<DatabaseWriter> writer, Log& log);
    ~FullTextRebuild();
    FullTextRebuild(const FullTextRebuild&) = delete;
    FullTextRebuild& operator=(const FullTextRebuild&) = delete;

    // Waits until the thread has ended; answers whether the rebuild is done.
    bool wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_running = true;
    bool m_done = false;
    std::jthread m_thread;
};

} // namespace plim
