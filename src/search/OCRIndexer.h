#pragma once

#include "model/OCRStatus.h"
#include "platform/Log.h"
#include "search/JobGate.h"
#include "search/TextRecognizer.h"
#include "storage/ClipRepository.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AssetStore;
class Scheduler;
class SerialQueue;

// Recognises the text in picture clips in the background and stores it with the clip, so that
// pictures become findable by full-text search. An actor: its state lives on a serial queue of
// its own; the public calls post there and return at once.
//
// Clips wait in first-in first-out order; at most `maxConcurrentJobs` are recognised at a time.
// A clip moves from absent to waiting (stored as "pending") to running, and ends "complete"
// (its recognised text stored, none when nothing was read) or "failed" (no text). Failures are
// logged to the "ocr" category and never reach the caller; a failed clip is not retried by the
// backlog. A picture whose stored size is over what recognition decodes
// (PictureForRecognition::maxDecodedPixelCount) is refused without reading its file: it ends
// "failed" at once, so it is never queued again.
//
// Lifetime: the repository is copied; the asset store and the scheduler must outlive the
// indexer. Destroying the indexer (not from its own queue or its completion callback) waits
// for the work it is doing at that moment, cancels recognitions in progress and drops the rest,
// so no job of it runs afterwards and nothing more is written for clips still waiting: they stay
// "pending" for the next backlog.
class OCRIndexer {
public:
    // Called on the indexer's queue after each job; a callback that touches the interface posts
    // to the main queue itself.
    using CompletionCallback = std::function<void(std::int64_t clipID, OCRStatus status)>;

    // A maximum below 1 is taken as 1. Without a recognizer the Tesseract one is used with
    // `languages` (English when none); with one, `languages` is ignored.
    OCRIndexer(const ClipRepository& repository, const AssetStore& assetStore, Scheduler& scheduler, Log& log,
        int maxConcurrentJobs, std::optional<QStringList> languages = std::nullopt,
        std::unique_ptr<TextRecognizer> recognizer = nullptr);
    ~OCRIndexer();
    OCRIndexer(const OCRIndexer&) = delete;
    OCRIndexer& operator=(const OCRIndexer&) = delete;

    int maxConcurrentJobs() const { return m_maxConcurrentJobs; }

    // Replaces the completion callback (none removes it).
    void setOnComplete(CompletionCallback callback);

    // Queues the clip unless it is waiting or running already, marking it "pending".
    void enqueue(std::int64_t clipID);

    // Queues the picture clips the repository lists as needing recognition, most recently
    // copied first, at most `limit` of them.
    void enqueueBacklog(int limit);

    // Answers, on the main queue, how many clips are waiting or running.
    void pendingCount(std::function<void(int count)> reply);

private:
    // Runs `work` on the indexer's queue unless the indexer is gone by then.
    void onQueue(std::function<void()> work);

    // The actor's own steps, on its queue.
    void enqueueOnQueue(std::int64_t clipID);
    void pump();
    void process(std::int64_t clipID);
    void store(std::int64_t clipID, const TextRecognizer::Result& result);
    void refuse(std::int64_t clipID, std::int64_t width, std::int64_t height);
    void fail(std::int64_t clipID, const QString& description);
    void finish(std::int64_t clipID, OCRStatus status);

    ClipRepository m_repository;
    const AssetStore& m_assetStore;
    Scheduler& m_scheduler;
    int m_maxConcurrentJobs;
    std::unique_ptr<TextRecognizer> m_recognizer;
    Logger m_log;
    std::shared_ptr<JobGate> m_gate;
    std::shared_ptr<SerialQueue> m_queue;

    // Owned by the queue.
    std::deque<std::int64_t> m_waiting;
    QSet<std::int64_t> m_queued; // waiting or running
    int m_running = 0;
    CompletionCallback m_onComplete;
};

} // namespace plim
