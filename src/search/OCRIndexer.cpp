/*
 * Takes each clip through a chain of steps on one serial queue: enqueueOnQueue() adds it to the
 * line, pump() takes it off when a slot is free, process() looks up its picture and hands the path
 * to the recognizer, and store(), refuse() or fail() records the outcome. Every outcome ends in
 * finish(), which frees the slot and pumps again. The waiting line, the set of queued clips and
 * the running count need no lock, because each step runs on that queue, holding a pass of the
 * gate.
 */
#include "search/OCRIndexer.h"

#include "model/TextHelpers.h"
#include "platform/Scheduler.h"
#include "search/PictureForRecognition.h"
#include "search/TesseractTextRecognizer.h"
#include "storage/AssetStore.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <utility>

namespace plim {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// At least one job is allowed: with a maximum of 0, pump() would never start any and every clip
// would stay waiting.
OCRIndexer::OCRIndexer(const ClipRepository& repository, const AssetStore& assetStore, Scheduler& scheduler,
    Log& log, int maxConcurrentJobs, std::optional<QStringList> languages,
    std::unique_ptr<TextRecognizer> recognizer)
    : m_repository(repository)
    , m_assetStore(assetStore)
    , m_scheduler(scheduler)
    , m_maxConcurrentJobs(std::max(maxConcurrentJobs, 1))
    , m_recognizer(recognizer
              ? std::move(recognizer)
              : std::make_unique<TesseractTextRecognizer>(scheduler, languages.value_or(QStringList())))
    , m_log(log, QStringLiteral("ocr"))
    , m_gate(std::make_shared<JobGate>())
    , m_queue(scheduler.makeSerialQueue(QStringLiteral("app.plim.ocr")))
{
}

OCRIndexer::~OCRIndexer()
{
    Q_ASSERT_X(!m_queue->isCurrent(), "OCRIndexer", "destroyed from its own queue, it would wait for itself");
    // First no step of the actor may run any more (one running now is waited for), then the
    // recognizer stops what it is reading; the queue, with whatever still waits on it, goes last.
    m_gate->close();
    // With the gate closed, no process() can still be calling the recognizer, and an answer it
    // gives from now on gets no pass.
    m_recognizer.reset();
}

void OCRIndexer::onQueue(std::function<void()> work)
{
    // The closure shares ownership of the gate, so it can ask for a pass even after the indexer
    // has gone. The pass is held until `work` returns, which is what makes close() wait for a step
    // in progress.
    m_queue->post([gate = m_gate, work = std::move(work)] {
        const JobGate::Pass pass = gate->enter();
        if (pass) {
            work();
        }
    });
}

void OCRIndexer::setOnComplete(CompletionCallback callback)
{
    // Jobs that finish before this turn still call the previous callback.
    onQueue([this, callback = std::move(callback)]() mutable { m_onComplete = std::move(callback); });
}

void OCRIndexer::enqueue(std::int64_t clipID)
{
    onQueue([this, clipID] { enqueueOnQueue(clipID); });
}

void OCRIndexer::enqueueBacklog(int limit)
{
    onQueue([this, limit] {
        std::vector<ClipRepository::OCRCandidate> candidates;
        try {
            candidates = m_repository.clipsNeedingOCR(limit);
        } catch (const std::exception& error) {
            m_log.error(QStringLiteral("clipsNeedingOCR failed: ") + describe(error));
            return;
        }
        for (const auto& [clipID, path] : candidates) {
            enqueueOnQueue(clipID);
        }
    });
}

void OCRIndexer::pendingCount(std::function<void(int count)> reply)
{
    onQueue([this, reply = std::move(reply)]() mutable {
        // A clip counts as running from the moment pump() takes it, so none is missed between the
        // two: 3 waiting and 2 running answer 5. The posted reply uses no member, as it may run
        // after the indexer has gone.
        const int count = int(m_waiting.size()) + m_running;
        m_scheduler.main().post([reply = std::move(reply), count] { reply(count); });
    });
}

void OCRIndexer::enqueueOnQueue(std::int64_t clipID)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    if (m_queued.contains(clipID)) {
        return;
    }
    try {
        m_repository.markOCRPending(clipID);
    } catch (const std::exception& error) {
        // The clip is queued all the same; recognition does not depend on this mark.
        m_log.error(QStringLiteral("markOCRPending failed: ") + describe(error));
    }
    m_queued.insert(clipID);
    m_waiting.push_back(clipID);
    pump();
}

void OCRIndexer::pump()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    while (m_running < m_maxConcurrentJobs && !m_waiting.empty()) {
        const std::int64_t clipID = m_waiting.front();
        m_waiting.pop_front();
        // Counted here and not in process(), which runs on a later turn: with a maximum of 2 and 5
        // clips waiting, the loop stops after 2 and leaves 3. Counted there, all 5 would be taken
        // at once.
        ++m_running;
        // A job of its own, on a later turn: enqueue, pump and finish never run inside one.
        onQueue([this, clipID] { process(clipID); });
    }
}

// Each way out must reach finish() exactly once, directly or through refuse(), fail() or store().
// Otherwise the slot stays taken and the clip can never be queued again.
void OCRIndexer::process(std::int64_t clipID)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    QString filePath;
    try {
        const std::vector<ClipAsset> assets = m_repository.assets(clipID);
        const auto original = std::find_if(assets.begin(), assets.end(),
            [](const ClipAsset& asset) { return asset.role == ClipAsset::Role::original; });
        if (original == assets.end()) {
            // Nothing to read is no error worth a log line; only a failure to record it is.
            try {
                m_repository.updateOCR(clipID, std::nullopt, OCRStatus::failed);
            } catch (const std::exception& error) {
                m_log.error(QStringLiteral("OCR failed for clip %1: %2")
                                .arg(QString::number(clipID), describe(error)));
            }
            finish(clipID, OCRStatus::failed);
            return;
        }
        // Needs both stored sides: 8193 × 8192 is refused, 8192 × 8192 is not. A picture without
        // them goes on to the recognizer.
        if (original->pixelWidth && original->pixelHeight
            && PictureForRecognition::isOverDecodeLimit(*original->pixelWidth, *original->pixelHeight)) {
            refuse(clipID, *original->pixelWidth, *original->pixelHeight);
            return;
        }
        filePath = m_assetStore.url(original->relativePath);
    } catch (const std::exception& error) {
        fail(clipID, describe(error));
        return;
    }

    // The recognizer may answer on any thread; the answer comes back to the queue, and is
    // dropped there when the indexer has gone meanwhile.
    std::weak_ptr<SerialQueue> queue = m_queue;
    // The answer does not go through onQueue(), which would read members of an indexer that may
    // have gone; the captured gate and weak queue suffice.
    m_recognizer->recognize(filePath, [this, gate = m_gate, queue, clipID](TextRecognizer::Result result) {
        if (const std::shared_ptr<SerialQueue> target = queue.lock()) {
            target->post([this, gate, clipID, result = std::move(result)] {
                const JobGate::Pass pass = gate->enter();
                if (pass) {
                    store(clipID, result);
                }
            });
        }
    });
}

void OCRIndexer::store(std::int64_t clipID, const TextRecognizer::Result& result)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    // An absent text means the recognition failed; a blank one still ends as complete.
    if (!result.text) {
        fail(clipID, result.errorDescription);
        return;
    }
    try {
        m_repository.updateOCR(clipID, trimmedOrNil(*result.text), OCRStatus::complete);
    } catch (const std::exception& error) {
        fail(clipID, describe(error));
        return;
    }
    finish(clipID, OCRStatus::complete);
}

void OCRIndexer::refuse(std::int64_t clipID, std::int64_t width, std::int64_t height)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    // Stored as failed, which the backlog never asks for again: a refusal is not retried at the
    // next start.
    m_log.notice(QStringLiteral("OCR refused for clip %1: %2 × %3 pixels is over the limit of %4")
                     .arg(QString::number(clipID), QString::number(width), QString::number(height),
                         QString::number(PictureForRecognition::maxDecodedPixelCount)));
    try {
        m_repository.updateOCR(clipID, std::nullopt, OCRStatus::failed);
    } catch (const std::exception& error) {
        m_log.error(
            QStringLiteral("OCR failed for clip %1: %2").arg(QString::number(clipID), describe(error)));
    }
    finish(clipID, OCRStatus::failed);
}

void OCRIndexer::fail(std::int64_t clipID, const QString& description)
{
    m_log.error(QStringLiteral("OCR failed for clip %1: %2").arg(QString::number(clipID), description));
    try {
        m_repository.updateOCR(clipID, std::nullopt, OCRStatus::failed);
    } catch (const std::exception&) {
        // Already logged as failed; the clip stays "pending" and the next backlog retries it.
    }
    finish(clipID, OCRStatus::failed);
}

void OCRIndexer::finish(std::int64_t clipID, OCRStatus status)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    --m_running;
    m_queued.remove(clipID);
    // The callback hears of a failure even when fail() or refuse() could not store it.
    if (m_onComplete) {
        m_onComplete(clipID, status);
    }
    pump();
}

} // namespace plim
