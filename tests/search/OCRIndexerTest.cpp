/*
 * Drives the queue that recognises text in pictures, from enqueue to the stored status and text,
 * with a recognizer that the test answers by hand. Work is posted to a scheduler that moves only
 * when run() is called, so a test chooses exactly when jobs start and end. The usual order is
 * addPicture, enqueue, run, then answer with the index of the request, which also runs whatever
 * the answer sets off. Results are read back from the database, from the log and from m_completed,
 * which the completion callback fills. The tests cover slots and ordering, refusals and failures,
 * the backlog, and an indexer destroyed with work outstanding.
 */
#include "search/OCRIndexer.h"

#include "FakeTextRecognizer.h"
#include "SearchTestSupport.h"

#include "storage/AssetStore.h"

#include <gtest/gtest.h>

#include <utility>

namespace plim {
namespace {

using test::FakeTextRecognizer;
using Result = TextRecognizer::Result;
using Role = ClipAsset::Role;

// Members are destroyed in reverse order, so m_indexer goes before the m_assets it was given.
// m_requests is shared with the fake recognizer and stays readable after the indexer is gone.
class OCRIndexerTest : public test::HistoryTest {
protected:
    OCRIndexerTest()
        : m_assets(m_paths, m_platform.clock())
    {
        // Two slots by default; tests that need a strict one-at-a-time order call makeIndexer(1)
        // first.
        makeIndexer(2);
    }

    void makeIndexer(int maxJobs)
    {
        // The old indexer is destroyed before its replacement is built, so two never work on the
        // same repository. The new one starts with a fresh request list, so request indices begin
        // at 0 again, whereas m_completed keeps its entries.
        m_indexer.reset();
        m_requests = std::make_shared<FakeTextRecognizer::Requests>();
        m_indexer = std::make_unique<OCRIndexer>(m_repository, m_assets, m_platform.scheduler(),
            m_platform.log(), maxJobs, std::nullopt, std::make_unique<FakeTextRecognizer>(m_requests));
        // Collects reports in the order they arrive, so tests can compare order as well as
        // content.
        m_indexer->setOnComplete(
            [this](std::int64_t id, OCRStatus status) { m_completed.emplace_back(id, status); });
    }

    // A picture clip with one original; the file itself only matters to a real recognizer.
    std::int64_t addPicture(
        double copiedAt, OCRStatus status = OCRStatus::none, ClipKind kind = ClipKind::image)
    {
        // The path is made from the whole seconds of copiedAt, so pictures in one test need
        // different whole numbers or they would share a path.
        const QString path
            = QStringLiteral("media/originals/%1/picture-%2.png").arg(int(copiedAt)).arg(int(copiedAt));
        return add({ {}, copiedAt, kind, false, status, { asset(Role::original, path) } });
    }

    // Takes the first asset, so the clip must have at least one. Clips from addPicture have
    // exactly one, the original.
    QString pathOf(std::int64_t id) { return m_assets.url(m_repository.assets(id).front().relativePath); }

    void run() { m_platform.scheduler().runUntilIdle(); }

    // The index counts recognitions in the order they were started, not clips in the order they
    // were added. An index not yet requested makes at() throw.
    void answer(std::size_t request, Result result)
    {
        FakeTextRecognizer::Request& waiting = m_requests->at(request);
        // Guards against completing one request twice. A failure here leaves this helper only; the
        // calling test carries on.
        ASSERT_FALSE(waiting.answered);
        // Marked before the completion is called, because anything it starts may append to the
        // vector and move its elements, after which `waiting` must not be touched.
        waiting.answered = true;
        waiting.completion(std::move(result));
        run();
    }

    // Lists answered requests too, in the order they were started, which is what the ordering
    // tests compare.
    std::vector<QString> requestedPaths() const
    {
        std::vector<QString> paths;
        for (const auto& request : *m_requests) {
            paths.push_back(request.filePath);
        }
        return paths;
    }

    // Counts the recognitions running at this moment, which is the number of slots in use.
    std::size_t unanswered() const
    {
        return std::size_t(std::count_if(
            m_requests->begin(), m_requests->end(), [](const auto& request) { return !request.answered; }));
    }

    int pendingCount()
    {
        // The count arrives through a callback once the scheduler has run. If it never came, -1
        // would remain, which no test expects.
        int count = -1;
        m_indexer->pendingCount([&](int answered) { count = answered; });
        run();
        return count;
    }

    std::size_t ocrLogLines() { return m_platform.log().entries(u"ocr"_qs).size(); }

    AssetStore m_assets;
    std::shared_ptr<FakeTextRecognizer::Requests> m_requests;
    std::unique_ptr<OCRIndexer> m_indexer;
    std::vector<std::pair<std::int64_t, OCRStatus>> m_completed;
};

TEST_F(OCRIndexerTest, AClipIsQueuedOnceWhileWaitingOrRunningAndAgainAfterItsJob)
{
    // With one slot the first clip runs and the second waits, so the repeated calls below cover
    // both states.
    makeIndexer(1);
    const std::int64_t first = addPicture(10);
    const std::int64_t second = addPicture(20);
    m_indexer->enqueue(first);
    m_indexer->enqueue(second);
    m_indexer->enqueue(second); // waiting
    m_indexer->enqueue(first); // running
    run();
    // Four calls leave two jobs, so both repeats were dropped.
    EXPECT_EQ(pendingCount(), 2);

    answer(0, Result::recognized(u"one"_qs));
    // Request 1 exists by now because answering request 0 freed the slot and ran the scheduler,
    // which started the second clip.
    answer(1, Result::recognized(u"two"_qs));
    EXPECT_EQ(requestedPaths(), (std::vector<QString> { pathOf(first), pathOf(second) }));

    // The finished job no longer blocks its clip: the status goes from complete back to pending
    // and a third request is made.
    m_indexer->enqueue(first);
    run();
    EXPECT_EQ(ocrStatusOf(first), u"pending"_qs);
    answer(2, Result::recognized(u"one again"_qs));
    EXPECT_EQ(requestedPaths().back(), pathOf(first));
    EXPECT_EQ(ocrTextOf(first), u"one again"_qs);
    EXPECT_EQ(pendingCount(), 0);
}

TEST_F(OCRIndexerTest, AMaximumBelowOneRunsOneJobAtATime)
{
    for (const int maximum : { 0, -3 }) {
        makeIndexer(maximum);
        EXPECT_EQ(m_indexer->maxConcurrentJobs(), 1);
        // The times are 100 and 101 in the first round and 70 and 71 in the second, so all four
        // pictures have their own paths.
        const std::int64_t a = addPicture(100 + maximum * 10);
        const std::int64_t b = addPicture(101 + maximum * 10);
        m_indexer->enqueue(a);
        m_indexer->enqueue(b);
        run();
        EXPECT_EQ(unanswered(), 1u);
        answer(0, Result::recognized(u"a"_qs));
        // Still one after an answer: the second clip started only when the first had ended.
        EXPECT_EQ(unanswered(), 1u);
        answer(1, Result::recognized(u"b"_qs));
        EXPECT_EQ(requestedPaths(), (std::vector<QString> { pathOf(a), pathOf(b) }));
    }
}

TEST_F(OCRIndexerTest, TwoSlotsRunTwoJobsAtOnceAndStartTheRestInEnqueueOrder)
{
    std::vector<std::int64_t> clips;
    for (int i = 0; i < 5; ++i) {
        clips.push_back(addPicture(10 + i));
    }
    for (const std::int64_t id : clips) {
        m_indexer->enqueue(id);
    }
    run();
    EXPECT_EQ(unanswered(), 2u);
    // Pending covers the two running jobs and the three still waiting for a slot.
    EXPECT_EQ(pendingCount(), 5);
    for (const std::int64_t id : clips) {
        // Clips are marked pending when they are queued, so the three without a slot show it as
        // well.
        EXPECT_EQ(ocrStatusOf(id), u"pending"_qs);
    }

    // The second job ends first; the third clip takes its slot.
    answer(1, Result::recognized(u"b"_qs));
    // Requests 0 and 2 are open now, and the fourth and fifth clips still wait, which makes the
    // four pending below.
    EXPECT_EQ(unanswered(), 2u);
    EXPECT_EQ(pendingCount(), 4);
    answer(0, Result::recognized(u"a"_qs));
    answer(2, Result::recognized(u"c"_qs));
    EXPECT_EQ(unanswered(), 2u);
    answer(3, Result::recognized(u"d"_qs));
    // All five have been started, so the freed slot stays empty and just the last request is open.
    EXPECT_EQ(unanswered(), 1u);
    answer(4, Result::recognized(u"e"_qs));

    std::vector<QString> expectedPaths;
    for (const std::int64_t id : clips) {
        expectedPaths.push_back(pathOf(id));
    }
    // The answers came out of order, yet the clips were started in the order they were queued.
    EXPECT_EQ(requestedPaths(), expectedPaths);
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_EQ(m_completed.size(), 5u);
}

TEST_F(OCRIndexerTest, RecognisedTextIsStoredTrimmedAndBecomesSearchable)
{
    const std::int64_t id = addPicture(10);
    m_indexer->enqueue(id);
    run();
    // Blank lines and spaces are stripped from both ends, while the inner line break and the
    // indent before "Revenue" must survive.
    answer(0, Result::recognized(u"\n \nQuarterly figures\n  Revenue up\n\n "_qs));

    EXPECT_EQ(ocrStatusOf(id), u"complete"_qs);
    EXPECT_EQ(ocrTextOf(id), u"Quarterly figures\n  Revenue up"_qs);
    // group_concat joins every matching rowid, so equality with this one id also shows that
    // nothing else matched. The lower-case search finds "Revenue".
    EXPECT_EQ(textOf(u"SELECT group_concat(rowid) FROM clip_fts WHERE clip_fts MATCH 'revenue'"_qs),
        QString::number(id));
    EXPECT_EQ(m_completed, (std::vector<std::pair<std::int64_t, OCRStatus>> { { id, OCRStatus::complete } }));
    EXPECT_EQ(ocrLogLines(), 0u);
}

TEST_F(OCRIndexerTest, APictureWithoutTextCompletesWithNoText)
{
    const std::int64_t id = addPicture(10);
    // Old text is planted first, so the missing text checked below proves that it was cleared and
    // not merely never written.
    exec(u"UPDATE clips SET ocr_text = 'stale' WHERE id = ?"_qs, { id });
    m_indexer->enqueue(id);
    run();
    answer(0, Result::recognized(u" \n\t "_qs));

    EXPECT_EQ(ocrStatusOf(id), u"complete"_qs);
    // White space alone is stored as no text, not as an empty string.
    EXPECT_EQ(ocrTextOf(id), std::nullopt);
    EXPECT_EQ(m_completed.size(), 1u);
}

TEST_F(OCRIndexerTest, AFailedRecognitionIsLoggedStoredAsFailedAndReported)
{
    const std::int64_t id = addPicture(10);
    m_indexer->enqueue(id);
    run();
    // The recognizer's reason has to come back word for word in the log line, behind the clip's
    // id.
    answer(0, Result::failed(u"no picture file at the stored path"_qs));

    EXPECT_EQ(ocrStatusOf(id), u"failed"_qs);
    EXPECT_EQ(ocrTextOf(id), std::nullopt);
    EXPECT_TRUE(m_platform.log().contains(u"ocr"_qs,
        QStringLiteral("OCR failed for clip %1: no picture file at the stored path").arg(id),
        LogLevel::error));
    EXPECT_EQ(m_completed, (std::vector<std::pair<std::int64_t, OCRStatus>> { { id, OCRStatus::failed } }));
}

TEST_F(OCRIndexerTest, AClipWithoutAnOriginalFailsQuietlyWithoutRecognition)
{
    // Three ways to have no original: a clip with just a thumbnail, a clip with no asset, and an
    // id with no clip. Each is reported as failed in queue order without a log line, so a caller
    // waiting on the callback hears about the unknown id too.
    const std::int64_t thumbnailOnly = add({ {}, 10, ClipKind::image, false, OCRStatus::none,
        { asset(Role::thumbnail, u"media/thumbs/aa/t.jpg"_qs) } });
    const std::int64_t text = add({ u"plain words"_qs, 20 });
    m_indexer->enqueue(thumbnailOnly);
    m_indexer->enqueue(text);
    m_indexer->enqueue(424242); // no such clip
    run();

    EXPECT_TRUE(m_requests->empty());
    EXPECT_EQ(ocrStatusOf(thumbnailOnly), u"failed"_qs);
    EXPECT_EQ(ocrStatusOf(text), u"failed"_qs);
    EXPECT_EQ(ocrLogLines(), 0u);
    EXPECT_EQ(m_completed,
        (std::vector<std::pair<std::int64_t, OCRStatus>> { { thumbnailOnly, OCRStatus::failed },
            { text, OCRStatus::failed }, { 424242, OCRStatus::failed } }));
}

TEST_F(OCRIndexerTest, APictureOverTheDecodeLimitIsRefusedUnreadAndNeverRetried)
{
    // The limit itself is allowed: 8192 × 8192 is 67,108,864 pixels and passes, while one more
    // column gives 67,117,056 and is refused. Unknown dimensions cannot be judged here, so that
    // picture goes on to the recognizer.
    const struct {
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        bool refused;
    } cases[] = {
        { 60000, 60000, true }, { 8193, 8192, true }, { 8192, 8192, false },
        { std::nullopt, std::nullopt, false }, // the recognizer finds out from the file
    };
    // Raised for each case, which gives every picture its own time and path.
    int copiedAt = 10;
    for (const auto& [width, height, refused] : cases) {
        // Empties the vector the fake also holds, so the request of this round, if there is one,
        // has index 0.
        m_requests->clear();
        m_completed.clear();
        NewClipAsset original
            = asset(Role::original, QStringLiteral("media/originals/aa/%1.png").arg(copiedAt));
        original.pixelWidth = width;
        original.pixelHeight = height;
        const std::int64_t id
            = add({ {}, double(copiedAt++), ClipKind::image, false, OCRStatus::none, { original } });
        m_indexer->enqueue(id);
        run();
        const std::string label
            = std::to_string(width.value_or(0)) + "x" + std::to_string(height.value_or(0));
        if (!refused) {
            EXPECT_EQ(m_requests->size(), 1u) << label;
            answer(0, Result::recognized(u"read"_qs));
            // The checks below dereference width and height, which the last case leaves unset.
            continue;
        }
        EXPECT_TRUE(m_requests->empty()) << label;
        EXPECT_EQ(ocrStatusOf(id), u"failed"_qs) << label;
        EXPECT_EQ(
            m_completed, (std::vector<std::pair<std::int64_t, OCRStatus>> { { id, OCRStatus::failed } }))
            << label;
        EXPECT_TRUE(m_platform.log().contains(u"ocr"_qs,
            QStringLiteral("OCR refused for clip %1: %2 × %3 pixels is over the limit")
                .arg(id)
                .arg(*width)
                .arg(*height),
            LogLevel::notice))
            << label;
    }

    // As after a restart: the refused pictures are not asked for again.
    m_requests->clear();
    // The refused pictures are stored as failed and the others as complete, and the backlog takes
    // neither.
    m_indexer->enqueueBacklog(10);
    run();
    EXPECT_TRUE(m_requests->empty());
    EXPECT_EQ(pendingCount(), 0);
}

TEST_F(OCRIndexerTest, AStoredPathLeavingTheMediaFolderIsNeverRead)
{
    // The path begins with "media/" but climbs out of it through the ".." parts, so comparing the
    // start of the text would not be enough to catch it.
    const std::int64_t id = add({ {}, 10, ClipKind::image, false, OCRStatus::none,
        { asset(Role::original, u"media/../../../etc/passwd"_qs) } });
    m_indexer->enqueue(id);
    run();

    EXPECT_TRUE(m_requests->empty());
    EXPECT_EQ(ocrStatusOf(id), u"failed"_qs);
    // Only the part up to the clip's id is given, so the wording of the reason may change without
    // breaking this test.
    EXPECT_TRUE(m_platform.log().contains(u"ocr"_qs, QStringLiteral("OCR failed for clip %1: ").arg(id)));
    EXPECT_EQ(m_completed.size(), 1u);
}

TEST_F(OCRIndexerTest, TheBacklogQueuesPicturesNeedingRecognitionNewestFirst)
{
    // One slot makes the order of requests the same as the order of the queue.
    makeIndexer(1);
    const std::int64_t oldNone = addPicture(10);
    const std::int64_t midNone = addPicture(20);
    // A clip left pending, as by a run that ended early, counts as needing recognition just like
    // one never tried.
    const std::int64_t pending = addPicture(30, OCRStatus::pending);
    // This clip and the next three must be passed over: one is done, one has failed, one is of
    // mixed kind and one is text.
    addPicture(40, OCRStatus::complete);
    addPicture(50, OCRStatus::failed);
    addPicture(60, OCRStatus::none, ClipKind::mixed);
    add({ u"text"_qs, 70 });

    // Of the three eligible clips, the limit of 2 takes those copied at 30 and 20, so the oldest
    // keeps its status of none.
    m_indexer->enqueueBacklog(2);
    run();
    EXPECT_EQ(pendingCount(), 2);
    EXPECT_EQ(ocrStatusOf(oldNone), u"none"_qs);
    answer(0, Result::recognized(u"x"_qs));
    answer(1, Result::recognized(u"y"_qs));

    // The first two are complete by now, so even a larger limit finds just the oldest clip.
    m_indexer->enqueueBacklog(10);
    run();
    answer(2, Result::recognized(u"z"_qs));
    EXPECT_EQ(requestedPaths(), (std::vector<QString> { pathOf(pending), pathOf(midNone), pathOf(oldNone) }));
    EXPECT_EQ(pendingCount(), 0);
}

TEST_F(OCRIndexerTest, DatabaseFailuresAreLoggedAndNeverReachTheCaller)
{
    // Each trigger refuses one status value for one clip, so the other clip and the other updates
    // go through as usual.
    const std::int64_t refusedPending = addPicture(10);
    const std::int64_t refusedResult = addPicture(20);
    // Triggers take no statement arguments; the ids are ours.
    exec(QStringLiteral("CREATE TRIGGER refuse_pending BEFORE UPDATE OF ocr_status ON clips "
                        "WHEN new.ocr_status = 'pending' AND old.id = %1 "
                        "BEGIN SELECT RAISE(ABORT, 'pending refused'); END")
             .arg(refusedPending));
    // Refuses just 'complete', so the indexer can still store 'failed' for this clip, which is the
    // status expected at the end.
    exec(QStringLiteral("CREATE TRIGGER refuse_result BEFORE UPDATE OF ocr_status ON clips "
                        "WHEN new.ocr_status = 'complete' AND old.id = %1 "
                        "BEGIN SELECT RAISE(ABORT, 'result refused'); END")
             .arg(refusedResult));

    m_indexer->enqueue(refusedPending);
    m_indexer->enqueue(refusedResult);
    run();
    EXPECT_TRUE(m_platform.log().contains(u"ocr"_qs, u"markOCRPending failed: "_qs, LogLevel::error));
    ASSERT_EQ(m_requests->size(), 2u); // the clip is recognised all the same
    answer(0, Result::recognized(u"fine"_qs));
    answer(1, Result::recognized(u"lost"_qs));

    EXPECT_EQ(ocrStatusOf(refusedPending), u"complete"_qs);
    EXPECT_EQ(ocrStatusOf(refusedResult), u"failed"_qs);
    EXPECT_EQ(ocrTextOf(refusedResult), std::nullopt);
    EXPECT_TRUE(m_platform.log().contains(
        u"ocr"_qs, QStringLiteral("OCR failed for clip %1: ").arg(refusedResult), LogLevel::error));

    // Without this table the backlog query itself fails. The error must end up in the log, with
    // nothing queued.
    exec(u"DROP TABLE clip_assets"_qs);
    m_indexer->enqueueBacklog(10);
    run();
    EXPECT_TRUE(m_platform.log().contains(u"ocr"_qs, u"clipsNeedingOCR failed: "_qs, LogLevel::error));
    EXPECT_EQ(pendingCount(), 0);
}

TEST_F(OCRIndexerTest, NoJobRunsAfterTheIndexerIsGone)
{
    // One slot, so that one clip is being recognised and the other is still queued when the
    // indexer goes.
    makeIndexer(1);
    const std::int64_t running = addPicture(10);
    const std::int64_t waiting = addPicture(20);
    m_indexer->enqueue(running);
    m_indexer->enqueue(waiting);
    run();
    ASSERT_EQ(m_requests->size(), 1u);

    m_indexer.reset();
    // A late answer finds nobody to store it.
    m_requests->front().completion(Result::recognized(u"late"_qs));
    run();

    // Both clips stay pending in the database, a status that a later enqueueBacklog picks up
    // again.
    EXPECT_EQ(ocrStatusOf(running), u"pending"_qs);
    EXPECT_EQ(ocrTextOf(running), std::nullopt);
    EXPECT_EQ(ocrStatusOf(waiting), u"pending"_qs);
    EXPECT_EQ(m_requests->size(), 1u);
    EXPECT_TRUE(m_completed.empty());
    // Nothing may be left in the scheduler that could still reach the destroyed indexer.
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 0u);
}

TEST_F(OCRIndexerTest, WorkPostedBeforeTheIndexerWentIsDropped)
{
    const std::int64_t id = addPicture(10);
    // Enqueueing only posts work. The indexer goes before the scheduler runs, so the clip is not
    // even marked pending.
    m_indexer->enqueue(id);
    m_indexer.reset();
    run();

    EXPECT_EQ(ocrStatusOf(id), u"none"_qs);
    EXPECT_TRUE(m_requests->empty());
}

} // namespace
} // namespace plim
