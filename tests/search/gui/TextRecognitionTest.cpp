/*
 * Runs real text recognition over pictures drawn in memory and checks what reaches the clip
 * history: status, text, search hits and completion callbacks. A picture is drawn, encoded, stored
 * as an asset, added as a clip, queued by id and finally read back from the repository. The first
 * fixture uses the simulated scheduler, so the work is over when its helper returns; the derived
 * one uses real threads and has to wait for completions. The language and gate tests bypass the
 * indexer and hand the stored file straight to the recognizer.
 */
#include "search/OCRIndexer.h"
#include "search/SearchService.h"
#include "search/TesseractTextRecognizer.h"

#include "RenderedPicture.h"
#include "search/SearchTestSupport.h"

#include "platform/linux/QtScheduler.h"
#include "storage/AssetStore.h"

#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plim {
namespace {

using test::encoded;
using test::renderedText;
using Role = ClipAsset::Role;

class TextRecognitionTest : public test::HistoryTest {
protected:
    // The base fixture is constructed first, so its paths and clock exist by the time the asset
    // store is built from them.
    TextRecognitionTest()
        : m_assets(m_paths, m_platform.clock())
    {
    }

    // A picture clip whose original holds `bytes`, stored as the ingestor stores it.
    std::int64_t addPicture(
        const QByteArray& bytes, double copiedAt = 10, const QString& extension = u"png"_qs)
    {
        // The file is stored first because the clip refers to it by the relative path that comes
        // back. The status starts as none, so any other status seen later was set by the indexer.
        const AssetStore::StoredAsset stored = m_assets.storeOriginal(bytes, extension);
        return add({ {}, copiedAt, ClipKind::image, false, OCRStatus::none,
            { asset(Role::original, stored.relativePath) } });
    }

    // Recognises the clips with the program's recognizer on the simulated scheduler, whose
    // background work runs on this thread.
    void recognise(const std::vector<std::int64_t>& clips)
    {
        // The indexer lives only as long as this call, so the scheduler has to run dry before the
        // return. The callback is set before the first clip is queued, so that no completion is
        // missed.
        OCRIndexer indexer(m_repository, m_assets, m_platform.scheduler(), m_platform.log(), 2);
        indexer.setOnComplete(
            [this](std::int64_t id, OCRStatus status) { m_completed.emplace_back(id, status); });
        for (const std::int64_t id : clips) {
            indexer.enqueue(id);
        }
        m_platform.scheduler().runUntilIdle();
    }

    std::vector<std::int64_t> search(const QString& text)
    {
        const SearchService service(m_repository, FTSQueryBuilder {});
        return test::idsOf(
            service.search({ text, std::nullopt, false, 10, 0, SearchService::Query::Ordering::relevance }));
    }

    AssetStore m_assets;
    std::vector<std::pair<std::int64_t, OCRStatus>> m_completed;
};

TEST_F(TextRecognitionTest, RenderedLinesAreReadJoinedByLineFeedsAndBecomeSearchable)
{
    const std::int64_t id
        = addPicture(encoded(renderedText({ u"Invoice 4711"_qs, u"Paid in full"_qs }, { 900, 300 })));
    recognise({ id });

    EXPECT_EQ(ocrStatusOf(id), u"complete"_qs);
    EXPECT_EQ(ocrTextOf(id), u"Invoice 4711\nPaid in full"_qs);
    // The query has another case, a cut-off last word and leaves out "in", so a hit needs prefix
    // matching and words that need not be adjacent.
    EXPECT_EQ(search(u"paid ful"_qs), (std::vector<std::int64_t> { id }));
    EXPECT_EQ(search(u"4711"_qs), (std::vector<std::int64_t> { id }));
    EXPECT_EQ(m_completed, (std::vector<std::pair<std::int64_t, OCRStatus>> { { id, OCRStatus::complete } }));
}

TEST_F(TextRecognitionTest, TextOnATransparentBackgroundIsRead)
{
    // Qt::transparent is black with zero alpha. If the alpha were simply dropped, this would be
    // black text on black, so the picture has to be laid on a light background before it is read.
    const std::int64_t id
        = addPicture(encoded(renderedText({ u"Transparent label"_qs }, { 800, 140 }, Qt::transparent)));
    recognise({ id });
    EXPECT_EQ(ocrTextOf(id), u"Transparent label"_qs);
}

TEST_F(TextRecognitionTest, JpegPicturesAreRead)
{
    const std::int64_t id
        = addPicture(encoded(renderedText({ u"Holiday snapshot"_qs }, { 800, 140 }), "JPEG"), 10, u"jpg"_qs);
    recognise({ id });
    EXPECT_EQ(ocrTextOf(id), u"Holiday snapshot"_qs);
}

TEST_F(TextRecognitionTest, ABlankPictureCompletesWithoutText)
{
    // Finding no text is a success, not a failure: the status is complete and the text stays
    // absent.
    const std::int64_t id = addPicture(encoded(renderedText({}, { 640, 480 })));
    recognise({ id });
    EXPECT_EQ(ocrStatusOf(id), u"complete"_qs);
    EXPECT_EQ(ocrTextOf(id), std::nullopt);
}

TEST_F(TextRecognitionTest, MissingOrUnreadableOriginalsFailAndAreLogged)
{
    // Two ways to fail: the first file is removed after its clip was added, the second exists
    // under a png name but cannot be decoded.
    const std::int64_t deleted = addPicture(encoded(renderedText({ u"Gone"_qs }, { 300, 120 })), 10);
    m_assets.remove(m_repository.assets(deleted).front().relativePath);
    const std::int64_t garbage = addPicture("definitely not a picture", 20);
    recognise({ deleted, garbage });

    for (const std::int64_t id : { deleted, garbage }) {
        EXPECT_EQ(ocrStatusOf(id), u"failed"_qs);
        EXPECT_EQ(ocrTextOf(id), std::nullopt);
        EXPECT_TRUE(m_platform.log().contains(
            u"ocr"_qs, QStringLiteral("OCR failed for clip %1: ").arg(id), LogLevel::error));
    }
    // Failed jobs report their end as well, once for each clip.
    EXPECT_EQ(m_completed.size(), 2u);
}

TEST_F(TextRecognitionTest, AHugePictureIsScaledDownAndStillRead)
{
    // 24 million pixels. The font is eight times the default size so that the letters outlast the
    // scaling: even at a quarter of the size they would be 80 pixels, twice the usual 40.
    const std::int64_t id
        = addPicture(encoded(renderedText({ u"Panorama"_qs }, { 6000, 4000 }, Qt::white, 320)));
    recognise({ id });
    EXPECT_EQ(ocrTextOf(id), u"Panorama"_qs);
}

TEST_F(TextRecognitionTest, UnusableLanguagesFail)
{
    const QString path
        = m_assets.url(m_repository.assets(addPicture(encoded(renderedText({ u"Words"_qs }, { 300, 120 }))))
                           .front()
                           .relativePath);
    const TextRecognizer::Result missing = TesseractTextRecognizer::recognizeFile(path, { u"zzz"_qs });
    EXPECT_EQ(missing.text, std::nullopt);
    EXPECT_EQ(missing.errorDescription, u"the recognition data for \"zzz\" is not installed"_qs);
    // A language name containing a path is refused too. Reading the same file with "eng"
    // afterwards shows that the languages caused both failures, not the picture.
    const TextRecognizer::Result outside = TesseractTextRecognizer::recognizeFile(path, { u"../eng"_qs });
    EXPECT_EQ(outside.text, std::nullopt);
    EXPECT_EQ(TesseractTextRecognizer::recognizeFile(path, { u"eng"_qs }).text, u"Words"_qs);
}

TEST_F(TextRecognitionTest, AClosedGateCancelsTheRecognition)
{
    const QString path
        = m_assets.url(m_repository.assets(addPicture(encoded(renderedText({ u"Words"_qs }, { 300, 120 }))))
                           .front()
                           .relativePath);
    // The gate is closed before the call, so the cancelled result does not depend on how fast the
    // recognition runs.
    JobGate gate;
    gate.close();
    const TextRecognizer::Result result = TesseractTextRecognizer::recognizeFile(path, {}, &gate);
    EXPECT_EQ(result, TextRecognizer::Result::failed(u"the recognition was cancelled"_qs));
}

// The program's own scheduler: the actor on a thread of its own, recognitions on the pool.
class TextRecognitionThreadsTest : public TextRecognitionTest {
protected:
    // Waits (on real threads) until `count` jobs have ended, at most a minute.
    bool waitForCompletions(std::size_t count)
    {
        // The condition is checked under the mutex before the first wait, so jobs that ended
        // earlier are counted. False means that the minute ran out.
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, std::chrono::minutes(1), [&] { return m_finished.size() >= count; });
    }

    std::unique_ptr<OCRIndexer> makeIndexer()
    {
        auto indexer = std::make_unique<OCRIndexer>(m_repository, m_assets, m_scheduler, m_platform.log(), 2);
        // Completions arrive while the test thread may be reading the list, hence the lock. The
        // callback uses this fixture's members, so the indexer must not outlive the fixture; the
        // tests keep it in a local variable.
        indexer->setOnComplete([this](std::int64_t id, OCRStatus status) {
            const std::lock_guard lock(m_mutex);
            m_finished.emplace_back(id, status);
            m_ended.notify_all();
        });
        return indexer;
    }

    QtScheduler m_scheduler;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<std::pair<std::int64_t, OCRStatus>> m_finished;
};

TEST_F(TextRecognitionThreadsTest, RecognitionsRunOnRealThreads)
{
    // The words differ so that a text written to the wrong clip would show.
    const std::vector<QString> words { u"Alpha"_qs, u"Bravo"_qs, u"Charlie"_qs };
    std::vector<std::int64_t> clips;
    for (std::size_t i = 0; i < words.size(); ++i) {
        clips.push_back(addPicture(encoded(renderedText({ words[i] }, { 500, 140 })), double(10 + i)));
    }
    const std::unique_ptr<OCRIndexer> indexer = makeIndexer();
    for (const std::int64_t id : clips) {
        indexer->enqueue(id);
    }
    ASSERT_TRUE(waitForCompletions(clips.size()));
    for (std::size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(ocrTextOf(clips[i]), words[i]);
    }
}

TEST_F(TextRecognitionThreadsTest, DestroyingTheIndexerStopsItsJobsAndWritesNothingMore)
{
    std::vector<std::int64_t> clips;
    for (int i = 0; i < 3; ++i) {
        QStringList lines;
        for (int line = 0; line < 40; ++line) {
            lines << QStringLiteral("Line %1 of a long page that takes a while to read").arg(line);
        }
        // Large, full pages keep the jobs busy long enough to be interrupted. The last baseline is
        // at 72 + 39 * 72 = 2880, so all 40 lines fit the height of 3400.
        clips.push_back(addPicture(encoded(renderedText(lines, { 2400, 3400 }, Qt::white, 36)), 10 + i));
    }
    std::unique_ptr<OCRIndexer> indexer = makeIndexer();
    for (const std::int64_t id : clips) {
        indexer->enqueue(id);
    }
    // Once every clip is marked, the first jobs are under way.
    for (;;) {
        const std::optional<QString> status = ocrStatusOf(clips.back());
        if (status == u"pending"_qs) {
            break;
        }
        QThread::yieldCurrentThread();
    }
    // The order matters: the indexer goes first, then the pool is drained, so no job is left that
    // could still change what is checked below.
    indexer.reset();
    QThreadPool::globalInstance()->waitForDone();

    const std::lock_guard lock(m_mutex);
    for (const std::int64_t id : clips) {
        // Timing decides whether a clip ended before the reset, so both outcomes are allowed, but
        // never a mixture: a reported clip is complete and has text, an unreported one is still
        // pending and has none.
        const bool finished = std::any_of(
            m_finished.begin(), m_finished.end(), [&](const auto& entry) { return entry.first == id; });
        EXPECT_EQ(ocrStatusOf(id), finished ? u"complete"_qs : u"pending"_qs);
        EXPECT_EQ(ocrTextOf(id).has_value(), finished);
    }
}

} // namespace
} // namespace plim
