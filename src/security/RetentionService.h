#pragma once

#include "model/Date.h"
#include "model/RetentionPolicy.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "storage/ClipRepository.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <mutex>

namespace plim {

class AssetStore;
class Clock;
class Defaults;

// Keeps the clipboard history within the user's retention policy: prunes the database through
// the clip repository and removes the files that pruning leaves without a row, sweeps stray
// files out of the media folders, answers whether the media exceed the policy's limit, and runs
// pruning and sweeping periodically.
//
// An actor: prune and sweep run one at a time on the service's own serial queue (so a prune and
// a sweep never overlap); callers post them with prune() and sweepOrphans() from any thread and
// get the results on the main thread. The periodic job runs on the same queue.
//
// The policy lives in the user defaults under "storage.retentionPolicy" as the compact JSON of
// RetentionPolicy. A policy that does not decode, or that would empty the history (under one
// day, under one clip, or no media at all), reads as RetentionPolicy::defaultPolicy(), so a
// damaged setting can never delete the whole history. Since the user defaults belong to the
// main thread, the service follows them there and keeps the policy they hold behind a lock for
// its queue and for the clip ingestor.
//
// Clean-up never races an ingestion in flight: a stray file is removed only once it is older
// than `orphanGraceSeconds` (an ingestion writes its files, or dates them anew, before it
// inserts their row), and the paths the database names are read again right before any file
// goes, under the asset store's locks of the files' contents, which an ingestion holds from
// storing the files until their row is written.
//
// Construction, setPolicy, startPeriodic, stop and destruction run on the main thread. The
// repository, asset store, defaults, scheduler, clock and log must outlive the service.
// Destroying the service drops its queued work and waits for a prune or sweep in progress.
// Nothing throws: failures are logged ("retention" category) or swallowed as documented.
class RetentionService {
public:
    static constexpr const char* defaultsKey = "storage.retentionPolicy";
    // The age at which a temporary media file counts as left over from an interrupted write.
    static constexpr double temporaryFileAge = 3600;
    // How old a stray media file must be before a sweep removes it.
    static constexpr double orphanGraceSeconds = 3600;

    using PruneCompletion = std::function<void(ClipRepository::PruneResult)>;
    using SweepCompletion = std::function<void(int removed)>;

    RetentionService(const ClipRepository& repository, const AssetStore& assetStore, Defaults& defaults,
        Scheduler& scheduler, const Clock& clock, Log& log);
    ~RetentionService();
    RetentionService(const RetentionService&) = delete;
    RetentionService& operator=(const RetentionService&) = delete;

    // Whether the history can live with `policy`: at least one day, at least one clip and a
    // positive media limit.
    static bool isUsable(const RetentionPolicy& policy);

    // The policy in force. Any thread.
    RetentionPolicy policy() const;
    // Stores `policy`; the next prune and media test apply it. Main thread.
    void setPolicy(const RetentionPolicy& policy);

    // Deletes the clips the policy no longer allows, as of `now`, and their unreferenced files.
    // Fails only in the log ("Prune failed: …": an empty result, no file removed). `completion`
    // gets the repository's result on the main thread. Any thread.
    void prune(Date now, PruneCompletion completion = {});

    // Removes temporary files older than temporaryFileAge and the files of the media folders
    // that no clip names, older than orphanGraceSeconds; `completion` gets how many of the latter went
    // (0 when the database could not be read), on the main thread. Any thread.
    void sweepOrphans(SweepCompletion completion = {});

    // Whether the media the database records reach the policy's limit; a database that cannot
    // be read counts as no media. Synchronous; any thread (the clip ingestor asks on its own).
    bool isOverMediaLimit() const;

    // Prunes as of the clock's now and sweeps at once, then every `interval` seconds (positive
    // and finite), replacing a job already running. Main thread.
    void startPeriodic(double interval);
    // Ends the periodic job; a prune or sweep already running finishes. Main thread.
    void stop();

private:
    ClipRepository::PruneResult pruneOnQueue(Date now);
    int sweepOnQueue();
    void periodicPass();
    void removeOrphans(const QStringList& paths);
    bool isOldEnoughToSweep(const QString& relativePath, Date now) const;
    void reloadPolicy();
    static RetentionPolicy readPolicy(const Defaults& defaults);

    const ClipRepository& m_repository;
    const AssetStore& m_assetStore;
    Defaults& m_defaults;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    Logger m_log;

    mutable std::mutex m_policyMutex;
    RetentionPolicy m_policy; // what the defaults hold; guarded by m_policyMutex
    QMetaObject::Connection m_defaultsConnection;

    TaskHandle m_firstPass; // periodic job: its immediate run …
    TaskHandle m_repeatingPass; // … and its timer
    std::shared_ptr<SerialQueue> m_queue;
};

} // namespace plim
