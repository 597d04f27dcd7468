/*
 * Drives a ClipIngestor through a simulated platform, an in-memory database and a temporary data
 * root, then checks what reached the database, the media folder, the log and the callbacks. The
 * fixture queues a snapshot or a captured item, runs the scheduler until it is idle and returns
 * the outcome given to the completion. Outcomes carry clip ids, and tests read the stored clip and
 * its assets back through the repository by those ids. A parameterised suite puts the ways of
 * skipping a copy through one shared check, and a plain test covers which exceptions count as a
 * full disk.
 */
#include "clipboard/ClipIngestor.h"

#include "ClipboardTestSupport.h"
#include "SnapshotBuilder.h"
#include "platform/AtomicFile.h"
#include "platform/sim/SimPlatform.h"
#include "storage/AppDatabase.h"
#include "storage/AssetStore.h"
#include "storage/ClipRepository.h"
#include "storage/DatabaseError.h"
#include "support/TempDataRoot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace plim {
namespace {

using namespace plim::test;
using Outcome = ClipIngestor::Outcome;

// Lower-case hex, the form the stored hashes are compared in. Computing it here pins the exact
// bytes that are hashed, prefixes such as "text:" included, so a change to that recipe shows up as
// a failing test.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty database and
// the first clip it stores has id 1. The literal ids in the expectations rely on that.
class ClipIngestorTest : public ::testing::Test {
protected:
    // The body runs after all members are constructed, so m_ingestor already exists when the
    // callbacks are installed.
    ClipIngestorTest() { setCallbacks(); }

    // Callbacks that record what they are told, in order, and check where they run.
    void setCallbacks(std::function<bool()> quota = {})
    {
        // Filled by position: recognition, stored, quota, skipped. An empty quota function is
        // accepted, and pictures are then stored without asking. Calling this again with a quota
        // reinstalls the recorders too, so m_events and m_skipped keep filling.
        m_ingestor.setCallbacks(ClipIngestor::Callbacks {
            [this](std::int64_t id) {
                EXPECT_TRUE(m_ingestor.queue().isCurrent());
                m_events.append("ocr " + QString::number(id));
            },
            [this](std::int64_t id) {
                EXPECT_TRUE(m_ingestor.queue().isCurrent());
                m_events.append("stored " + QString::number(id));
            },
            std::move(quota),
            [this](const Outcome& outcome) {
                EXPECT_TRUE(m_ingestor.queue().isCurrent());
                m_skipped.append(outcome);
            },
        });
    }

    // Runs the queued work and hands back the outcome the caller would get on the main queue.
    template <typename Call> Outcome run(Call call)
    {
        // Stays empty until the completion runs, which tells a call that never answered from one
        // that answered with a skip.
        std::optional<Outcome> outcome;
        call([&](const Outcome& result) {
            EXPECT_TRUE(m_platform.scheduler().main().isCurrent());
            outcome = result;
        });
        // The simulated queues do no work until they are driven here. Because this drains them
        // before returning, callers may pass lambdas that capture their locals by reference.
        m_platform.scheduler().runUntilIdle();
        EXPECT_TRUE(outcome) << "no completion";
        // The failed expectation above does not stop the test, so a recognisable outcome is
        // returned instead of reading an empty optional.
        return outcome.value_or(Outcome::skipped("no completion"));
    }

    // With no context given, the clip's source can come only from the snapshot itself, that is
    // from its frontmost application or its text.
    Outcome ingest(const PasteboardSnapshot& snapshot, std::optional<SourceContext> context = std::nullopt)
    {
        return run([&](ClipIngestor::Completion done) { m_ingestor.ingest(snapshot, context, done); });
    }

    // The text argument is the context text that gets hashed; it is separate from the item's own
    // text, which may end up as the clip's content.
    Outcome ingestCapture(const ContextItem& item, const QString& text)
    {
        return run([&](ClipIngestor::Completion done) { m_ingestor.ingestCapture(item, text, done); });
    }

    // Fills in the frontmost application, which the ingestor uses as the source when no context
    // names a better one. Tests that do not look at the source use the bare snapshotOf instead.
    PasteboardSnapshot fromFrontmostApp(QList<PasteboardSnapshot::Item> items)
    {
        PasteboardSnapshot snapshot = snapshotOf(std::move(items));
        snapshot.frontmostBundleID = "org.example.Editor";
        snapshot.frontmostAppName = "Editor";
        return snapshot;
    }

    // A missing clip records a failure and yields an empty Clip, so the comparisons that follow
    // fail too but do not crash.
    Clip clip(std::int64_t id) const
    {
        const std::optional<Clip> found = m_repository.clip(id);
        EXPECT_TRUE(found);
        return found.value_or(Clip {});
    }

    // Sorted so that two listings can be compared as whole lists, whatever order the store returns
    // them in.
    QStringList mediaFiles() const
    {
        QStringList files = m_assets.allRelativePaths();
        files.sort();
        return files;
    }

    // Every insert fails from now on, as when the disk is full.
    void failInserts()
    {
        // The trigger fires on INSERT only, so a copy absorbed by an existing clip would still
        // succeed. RAISE(ABORT) undoes the statement and passes on the message "disk full", which
        // a later test looks for in the log.
        m_database.writer()->write([](DatabaseConnection& db) {
            db.execute("CREATE TRIGGER fail_inserts BEFORE INSERT ON clips BEGIN "
                       "SELECT RAISE(ABORT, 'disk full'); END");
        });
    }

    // Shorthand for expectations. A false isNew means the copy was absorbed by the clip that
    // already has this id.
    static Outcome stored(std::int64_t id, bool isNew) { return Outcome::stored(id, isNew); }

    // Members are initialised in the order they are declared: the store needs the root and the
    // clock, the repository needs the database, and the ingestor needs nearly all of them. Moving
    // m_ingestor up would hand it objects that are not constructed yet.
    TempDataRoot m_root;
    sim::SimPlatform m_platform;
    AppDatabase m_database = AppDatabase::inMemory();
    ClipRepository m_repository { m_database };
    AssetStore m_assets { m_root.plimDataRoot(), m_platform.clock() };
    // The first decoder limit matters to the skip table: its oversized text is 1,000,001 bytes,
    // one more than the 1,000,000 allowed here. Change the two together.
    ClipIngestor m_ingestor { m_platform.scheduler(), m_platform.log(), m_repository, m_assets,
        RepresentationDecoder(1'000'000, 262'144) };
    QStringList m_events;
    QList<Outcome> m_skipped;
};

TEST_F(ClipIngestorTest, WorkWaitsForTheQueueAndAnswersOnTheMainQueue)
{
    std::optional<Outcome> outcome;
    m_ingestor.ingest(snapshotOf({ snapshotItem({ { plainTextType, "x" } }) }), std::nullopt,
        [&](const Outcome& result) { outcome = result; });
    // The call has only queued the work by now; neither the outcome nor the row may exist before
    // the scheduler runs.
    EXPECT_FALSE(outcome);
    EXPECT_EQ(m_repository.count(), 0);
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(outcome, stored(1, true));
    // Without a completion the work still happens.
    m_ingestor.ingest(snapshotOf({ snapshotItem({ { plainTextType, "y" } }) }), std::nullopt);
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(m_repository.count(), 2);
}

// Identity uses the trimmed text while the content keeps its spaces: "  hello there " is stored as
// it is but hashed as "text:hello there". The second copy raises copyCount to 2 and still fires
// the stored callback, with the same id.
TEST_F(ClipIngestorTest, TheSameTextTwiceIsOneClip)
{
    const PasteboardSnapshot copy
        = fromFrontmostApp({ snapshotItem({ { plainTextType, "  hello there " } }) });
    EXPECT_EQ(ingest(copy), stored(1, true));
    EXPECT_EQ(ingest(copy), stored(1, false));
    EXPECT_EQ(m_events, QStringList({ "stored 1", "stored 1" }));

    const Clip first = clip(1);
    EXPECT_EQ(first.kind, ClipKind::text);
    EXPECT_EQ(first.textContent, QString("  hello there "));
    EXPECT_EQ(first.contentHash, sha256("text:hello there"));
    EXPECT_EQ(first.copyCount, 2);
    EXPECT_EQ(first.sourceBundle, QString("org.example.Editor"));
    EXPECT_EQ(first.sourceTitle, QString("Editor"));
    EXPECT_EQ(first.sourceURL, std::nullopt);
    EXPECT_EQ(first.selector, std::nullopt);
    EXPECT_EQ(first.ocrStatus, OCRStatus::none);
    const std::optional<ClipStructuredPayload> payload = first.structured();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->version, 1);
    EXPECT_EQ(payload->pasteboardTypes, QStringList({ plainTextType }));
    EXPECT_EQ(payload->fileURLs, std::nullopt);
    EXPECT_EQ(payload->context, std::nullopt);
    EXPECT_TRUE(mediaFiles().isEmpty());
}

// The snapshot offers only plain text, so both the url kind and the source URL have to come from
// the text itself.
TEST_F(ClipIngestorTest, ACopiedLinkKeepsItsURLAsTheSource)
{
    ASSERT_EQ(ingest(fromFrontmostApp({ snapshotItem({ { plainTextType, "https://example.com/a" } }) })),
        stored(1, true));
    EXPECT_EQ(clip(1).kind, ClipKind::url);
    EXPECT_EQ(clip(1).sourceURL, QString("https://example.com/a"));
}

// The clip's hash is that of the raw picture bytes, without a prefix, and equals the original
// asset's hash. The thumbnail keeps the proportions: 640 by 480 becomes 320 by 240.
TEST_F(ClipIngestorTest, APictureIsStoredWithItsThumbnailAndQueuedForRecognition)
{
    const QByteArray png = pictureBytes("png", 640, 480);
    const PasteboardSnapshot copy = fromFrontmostApp({ snapshotItem({ { pngType, png } }) });
    EXPECT_EQ(ingest(copy), stored(1, true));
    // Recognition is announced before the clip is reported as stored. The repeated copy further
    // down yields only the stored event, so a picture already known is not queued for recognition
    // twice.
    EXPECT_EQ(m_events, QStringList({ "ocr 1", "stored 1" }));

    const Clip picture = clip(1);
    EXPECT_EQ(picture.kind, ClipKind::image);
    EXPECT_EQ(picture.ocrStatus, OCRStatus::pending);
    EXPECT_EQ(picture.contentHash, sha256(png));
    EXPECT_EQ(picture.textContent, std::nullopt);
    EXPECT_EQ(picture.structured()->originalTypeIdentifier, pngType);

    const std::vector<ClipAsset> assets = m_repository.assets(1);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].role, ClipAsset::Role::original);
    EXPECT_EQ(assets[0].mimeType, "image/png");
    EXPECT_EQ(assets[0].contentHash, sha256(png));
    EXPECT_EQ(assets[0].byteSize, png.size());
    EXPECT_EQ(assets[0].pixelWidth, 640);
    EXPECT_EQ(assets[0].pixelHeight, 480);
    EXPECT_EQ(assets[1].role, ClipAsset::Role::thumbnail);
    EXPECT_EQ(assets[1].mimeType, "image/jpeg");
    EXPECT_EQ(assets[1].pixelWidth, 320);
    EXPECT_EQ(assets[1].pixelHeight, 240);
    EXPECT_EQ(m_assets.data(assets[0].relativePath), png);
    EXPECT_EQ(mediaFiles().size(), 2);

    // Again: everything is already there, and the clip absorbs the copy.
    m_events.clear();
    EXPECT_EQ(ingest(copy), stored(1, false));
    EXPECT_EQ(m_events, QStringList({ "stored 1" }));
    EXPECT_EQ(mediaFiles().size(), 2);
}

// A quota callback that returns true means the limit is reached. It is asked before anything is
// written, which is why the media folder stays empty, and the count stays at 1 after the text
// because text does not ask.
TEST_F(ClipIngestorTest, TheMediaQuotaIsAskedForPicturesOnly)
{
    int asked = 0;
    setCallbacks([&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(ingest(snapshotOf({ snapshotItem({ { pngType, pictureBytes("png") } }) })),
        Outcome::skipped("Media storage limit reached"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(mediaFiles().isEmpty());
    EXPECT_EQ(
        ingest(snapshotOf({ snapshotItem({ { plainTextType, "text still goes in" } }) })), stored(1, true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_events, QStringList({ "stored 1" }));
}

TEST_F(ClipIngestorTest, AFileWithItsIconStoresNoPicture)
{
    const Outcome outcome
        = ingest(fromFrontmostApp({ snapshotItem({ { fileURLType, "file:///home/u/Report%20Q1.pdf" },
            { pngType, pictureBytes("png") }, { plainTextType, "Report Q1.pdf" } }) }));
    ASSERT_EQ(outcome, stored(1, true));
    const Clip file = clip(1);
    EXPECT_EQ(file.kind, ClipKind::file);
    EXPECT_EQ(file.ocrStatus, OCRStatus::none);
    EXPECT_EQ(file.contentHash, sha256("file:file:///home/u/Report%20Q1.pdf"));
    EXPECT_EQ(file.structured()->fileURLs, QStringList({ "file:///home/u/Report%20Q1.pdf" }));
    EXPECT_EQ(file.structured()->fileNames, QStringList({ "Report Q1.pdf" }));
    EXPECT_EQ(file.structured()->originalTypeIdentifier, std::nullopt);
    EXPECT_TRUE(m_repository.assets(1).empty());
    EXPECT_TRUE(mediaFiles().isEmpty());
}

// A context outranks the frontmost application: the document title is used although a window
// title, an application name and "Editor" are all there. The selection stays out of the clip's own
// columns for a picture, yet the stored payload keeps the whole context.
TEST_F(ClipIngestorTest, APlimWithAPictureTakesItsSourceFromTheContext)
{
    SourceContext context;
    context.kind = SourceContext::Kind::element;
    context.appName = "Browser";
    context.bundleIdentifier = "org.example.Browser";
    context.windowTitle = "Window";
    context.documentTitle = "Document";
    context.url = QUrl("https://example.com/page");
    context.elementSelector = "main > img";
    context.selection = "ignored for pictures";
    PasteboardSnapshot capture = fromFrontmostApp({ snapshotItem({ { pngType, pictureBytes("png") } }) });
    capture.changeCount = PasteboardSnapshot::captureChangeCount;

    ASSERT_EQ(ingest(capture, context), stored(1, true));
    const Clip plim = clip(1);
    EXPECT_EQ(plim.kind, ClipKind::image);
    EXPECT_EQ(plim.textContent, std::nullopt);
    EXPECT_EQ(plim.sourceBundle, QString("org.example.Browser"));
    EXPECT_EQ(plim.sourceTitle, QString("Document"));
    EXPECT_EQ(plim.sourceURL, QString("https://example.com/page"));
    EXPECT_EQ(plim.selector, QString("main > img"));
    EXPECT_EQ(plim.selectedText, std::nullopt);
    EXPECT_EQ(plim.structured()->context, context);

    // Titles fall back in order, the bundle to the frontmost application's.
    SourceContext sparse;
    // With only an application name in the context, the title becomes "Viewer", and the source URL
    // comes from the copied link because the context has none.
    sparse.appName = "Viewer";
    ingest(snapshotOf({ snapshotItem({ { plainTextType, "https://example.org/" } }) }), sparse);
    EXPECT_EQ(clip(2).sourceTitle, QString("Viewer"));
    EXPECT_EQ(clip(2).sourceURL, QString("https://example.org/"));
    SourceContext empty;
    ingest(fromFrontmostApp({ snapshotItem({ { plainTextType, "third" } }) }), empty);
    EXPECT_EQ(clip(3).sourceTitle, QString("Editor"));
    EXPECT_EQ(clip(3).sourceBundle, QString("org.example.Editor"));
}

// The same kind of capture without a context: source and title come from the snapshot's frontmost
// application, and the payload holds no context.
TEST_F(ClipIngestorTest, ABareRegionPictureNamesTheFrontmostApplication)
{
    PasteboardSnapshot capture = fromFrontmostApp({ snapshotItem({ { pngType, pictureBytes("png") } }) });
    capture.changeCount = PasteboardSnapshot::captureChangeCount;
    ASSERT_EQ(ingest(capture), stored(1, true));
    EXPECT_EQ(clip(1).kind, ClipKind::image);
    EXPECT_EQ(clip(1).sourceBundle, QString("org.example.Editor"));
    EXPECT_EQ(clip(1).sourceTitle, QString("Editor"));
    EXPECT_EQ(clip(1).structured()->context, std::nullopt);
}

// The selection is stored in preference to "item text", but the hash covers the context text
// behind a "context:" prefix. The other fields show the fallbacks: the window title stands in for
// a missing document title, and the document URL for a missing page URL. The creation time is the
// item's own date.
TEST_F(ClipIngestorTest, APlimWithoutAPictureStoresItsSelectionAndHashesTheContextText)
{
    SourceContext source;
    source.bundleIdentifier = "org.example.Reader";
    source.windowTitle = "Window";
    source.documentURL = QUrl("file:///home/u/paper.pdf");
    source.selection = "the selected words";
    source.pdfPage = 4;
    source.pdfSection = "2 Methods";
    source.elementSelector = "p:nth-child(2)";
    const ContextItem withSelection = ContextItem::capturedText("item text", source, Date { 1'700'000'500 });

    ASSERT_EQ(ingestCapture(withSelection, "[Context]\nsome context\n[/Context]"), stored(1, true));
    const Clip first = clip(1);
    EXPECT_EQ(first.kind, ClipKind::text);
    EXPECT_EQ(first.textContent, QString("the selected words"));
    EXPECT_EQ(first.selectedText, QString("the selected words"));
    EXPECT_EQ(first.sourceTitle, QString("Window"));
    EXPECT_EQ(first.sourceURL, QString("file:///home/u/paper.pdf"));
    EXPECT_EQ(first.pdfPage, 4);
    EXPECT_EQ(first.pdfSection, QString("2 Methods"));
    EXPECT_EQ(first.selector, QString("p:nth-child(2)"));
    EXPECT_EQ(first.contentHash, sha256("context:[Context]\nsome context\n[/Context]"));
    EXPECT_EQ(first.createdAt, Date { 1'700'000'500 });
    ASSERT_TRUE(first.structured());
    EXPECT_EQ(first.structured()->pasteboardTypes, std::nullopt);
    EXPECT_EQ(first.structured()->context, source);

    // Without a selection the item's own text is stored; the same context text is one clip.
    SourceContext other;
    other.url = QUrl("https://example.com/");
    const ContextItem plain = ContextItem::capturedText("the item's text", other, Date { 1'700'000'600 });
    ASSERT_EQ(ingestCapture(plain, "another context"), stored(2, true));
    EXPECT_EQ(clip(2).textContent, QString("the item's text"));
    EXPECT_EQ(clip(2).selectedText, std::nullopt);
    EXPECT_EQ(clip(2).sourceURL, QString("https://example.com/"));
    // The item's text differs from the first clip's, yet the context text is the same, so the call
    // is absorbed by clip 1 instead of making a third.
    EXPECT_EQ(ingestCapture(plain, "[Context]\nsome context\n[/Context]"), stored(1, false));
    EXPECT_TRUE(mediaFiles().isEmpty());
}

TEST_F(ClipIngestorTest, DecodingFailuresAreSkippedAndLoggedWithTheirReason)
{
    EXPECT_EQ(ingest(snapshotOf({ snapshotItem({ { htmlType, "<b>only html</b>" } }) })),
        Outcome::skipped("Unsupported content"));
    // Shares the repository, the store and the log with the fixture's ingestor but has tighter
    // limits. "four" is 4 bytes, above the first limit of 3 and below the second of 10, so the
    // first one is what refuses plain text.
    ClipIngestor strict(
        m_platform.scheduler(), m_platform.log(), m_repository, m_assets, RepresentationDecoder(3, 10));
    std::optional<Outcome> outcome;
    strict.ingest(snapshotOf({ snapshotItem({ { plainTextType, "four" } }) }), std::nullopt,
        [&](const Outcome& result) { outcome = result; });
    // Also needed before the test ends: the queued work belongs to the local ingestor and writes
    // to a local outcome.
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(outcome, Outcome::skipped("Too large to retain"));
    EXPECT_TRUE(m_platform.log().contains("ingest", u"Clip skipped: Unsupported content", LogLevel::notice));
    EXPECT_TRUE(m_platform.log().contains("ingest", u"Clip skipped: Too large to retain", LogLevel::notice));
    // Content that cannot be kept is an ordinary event, logged as a notice; the error level is for
    // writes that fail.
    EXPECT_FALSE(m_platform.log().hasEntryAtOrAbove(LogLevel::error));
    EXPECT_TRUE(m_events.isEmpty());
}

// Whatever skipped the call, it is logged with its reason and handed to onSkipped once; a copy
// that goes in is neither.
class ClipIngestorSkipTest;

// One row of the skip table. The class is declared ahead because arrange takes a reference to it,
// while the class itself needs SkipCase complete for its base.
struct SkipCase {
    const char* name;
    std::function<void(ClipIngestorSkipTest&)> arrange;
    QList<PasteboardSnapshot::Item> copied;
    Outcome expected;
};

// The helpers are public because the lambdas in the table are not members and cannot reach the
// protected part of the fixture; failAllInserts exists only to forward to it.
class ClipIngestorSkipTest : public ClipIngestorTest, public ::testing::WithParamInterface<SkipCase> {
public:
    void failAllInserts() { failInserts(); }
    void reachQuota()
    {
        setCallbacks([] { return true; });
    }
    // Works only while no picture has been stored, since the originals path must not be a folder
    // yet. The clip stored before arrange is text, which writes no media.
    void blockOriginals()
    {
        ASSERT_TRUE(QDir().mkpath(m_root.plimDataRoot() + "/media"));
        QFile blocker(m_root.plimDataRoot() + "/media/originals");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The database may grow no further, as on a full disk: SQLite answers the same way.
    void fillDatabase()
    {
        // Capping the database at its present size makes the next insert that needs a new page
        // fail. SQLite does not let the cap go below the current page count, so the fallback of 1
        // would freeze the size as well.
        m_database.writer()->write([](DatabaseConnection& db) {
            const std::int64_t pages = db.fetchOneInt64("PRAGMA page_count").value_or(1);
            db.execute(QString("PRAGMA max_page_count = %1").arg(pages));
        });
    }
};

TEST_P(ClipIngestorSkipTest, EverySkipIsLoggedAndReportedOnce)
{
    // A copy that succeeds comes first, so the counts of exactly one below also prove that a
    // success is neither logged nor reported as a skip. It has to run before arrange, which may
    // break inserts.
    ASSERT_EQ(ingest(snapshotOf({ snapshotItem({ { plainTextType, "goes in" } }) })), stored(1, true));
    GetParam().arrange(*this);
    const Outcome outcome = ingest(snapshotOf(GetParam().copied));
    EXPECT_EQ(outcome, GetParam().expected);
    EXPECT_EQ(m_skipped, QList<Outcome>({ GetParam().expected }));
    // The log line tells a full disk apart: the databaseFull row expects "Clip skipped: Database
    // error (no room left)", the databaseError row the same without the ending.
    const QString line = "Clip skipped: " + GetParam().expected.reason
        + (GetParam().expected.storageFull ? " (no room left)" : "");
    EXPECT_EQ(m_platform.log().count("ingest", line, LogLevel::notice), 1u) << line.toStdString();
    // Counting by the bare prefix catches a second skip line with a different reason, which the
    // exact count above would miss.
    EXPECT_EQ(m_platform.log().count("ingest", u"Clip skipped: ", LogLevel::notice), 1u);
}

const QList<PasteboardSnapshot::Item> aPicture { snapshotItem(
    { { pngType, pictureBytes("png", 30, 20, Qt::red) } }) };
// Long enough that the insert cannot fit in the space left in the existing pages, which the
// databaseFull row depends on, and far below the decoder's limit, so the text is not refused
// earlier.
const QList<PasteboardSnapshot::Item> aLongText { snapshotItem(
    { { plainTextType, QByteArray(20'000, 'w') } }) };

INSTANTIATE_TEST_SUITE_P(Table, ClipIngestorSkipTest,
    ::testing::Values(
        SkipCase { "unsupported", [](ClipIngestorSkipTest&) {},
            { snapshotItem({ { htmlType, "<i>x</i>" } }) }, Outcome::skipped("Unsupported content") },
        SkipCase { "tooLarge", [](ClipIngestorSkipTest&) {},
            { snapshotItem({ { plainTextType, QByteArray(1'000'001, 'x') } }) },
            Outcome::skipped("Too large to retain") },
        SkipCase { "mediaLimit", [](ClipIngestorSkipTest& t) { t.reachQuota(); }, aPicture,
            Outcome::skipped("Media storage limit reached") },
        SkipCase { "imageNotSaved", [](ClipIngestorSkipTest& t) { t.blockOriginals(); }, aPicture,
            Outcome::skipped("Could not save image") },
        SkipCase { "databaseError", [](ClipIngestorSkipTest& t) { t.failAllInserts(); }, aLongText,
            Outcome::skipped("Database error") },
        SkipCase { "databaseFull", [](ClipIngestorSkipTest& t) { t.fillDatabase(); }, aLongText,
            Outcome::skipped("Database error", true) }),
    [](const auto& info) { return std::string(info.param.name); });

// The decision rests on the error code, not on the type or the step: two AtomicFileErrors count as
// full and one does not. In the I/O row, 778 is 3 × 256 + 10, an extended SQLite code with the
// primary code 10 in its low byte.
TEST(ClipIngestorStorageFull, OnlyAFullDiskOrDatabaseCountsAsNoRoom)
{
    const struct {
        const char* name;
        std::function<void()> raise;
        bool full;
    } cases[] = {
        { "sqliteFull", [] { throw DatabaseError(13, 13, "database or disk is full"); }, true },
        { "sqliteConstraint", [] { throw DatabaseError(19, 19, "constraint failed"); }, false },
        { "sqliteIO", [] { throw DatabaseError(10, 778, "disk I/O error"); }, false },
        { "noSpace", [] { throw AtomicFileError(AtomicFileError::Step::write, ENOSPC, "write"); }, true },
        { "quota", [] { throw AtomicFileError(AtomicFileError::Step::sync, EDQUOT, "sync"); }, true },
        { "denied", [] { throw AtomicFileError(AtomicFileError::Step::createTemporary, EACCES, "create"); },
            false },
        { "other", [] { throw std::runtime_error("other"); }, false },
    };
    for (const auto& c : cases) {
        try {
            c.raise();
        } catch (const std::exception& error) {
            // Caught by reference to the base class, so the object keeps its real type and
            // isStorageFull can tell a database error from a file error.
            EXPECT_EQ(ClipIngestor::isStorageFull(error), c.full) << c.name;
        }
    }
}

// Cleaning up after a failed insert must not touch files that a stored clip still uses. The two
// copies check both sides: one whose files are new and one whose picture was stored earlier.
TEST_F(ClipIngestorTest, AFailedInsertRemovesOnlyTheFilesThisIngestionWrote)
{
    const QByteArray known = pictureBytes("png", 40, 30, Qt::green);
    ASSERT_EQ(ingest(snapshotOf({ snapshotItem({ { pngType, known } }) })), stored(1, true));
    const QStringList before = mediaFiles();
    ASSERT_EQ(before.size(), 2);
    m_events.clear();
    failInserts();

    // A new picture: both of its files go again.
    EXPECT_EQ(ingest(snapshotOf({ snapshotItem({ { pngType, pictureBytes("png", 40, 30, Qt::blue) } }) })),
        Outcome::skipped("Database error"));
    EXPECT_EQ(mediaFiles(), before);
    // A picture whose files were already there: another clip uses them, so they stay.
    EXPECT_EQ(ingest(snapshotOf({ snapshotItem({ { pngType, known }, { plainTextType, "now mixed" } }) })),
        Outcome::skipped("Database error"));
    EXPECT_EQ(mediaFiles(), before);

    EXPECT_TRUE(m_events.isEmpty());
    // One error for each failed insert, with the database's own message included, as the next
    // check shows.
    EXPECT_EQ(m_platform.log().count("ingest", u"DB insert failed: ", LogLevel::error), 2u);
    EXPECT_TRUE(m_platform.log().contains("ingest", u"disk full"));
    EXPECT_EQ(m_repository.count(), 1);
}

// The original is written before the row, so when it fails there is no clip and no event.
TEST_F(ClipIngestorTest, AnOriginalThatCannotBeWrittenSkipsTheClip)
{
    // A plain file where the folder of originals belongs.
    ASSERT_TRUE(QDir().mkpath(m_root.plimDataRoot() + "/media"));
    QFile blocker(m_root.plimDataRoot() + "/media/originals");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(ingest(snapshotOf({ snapshotItem({ { pngType, pictureBytes("png") } }) })),
        Outcome::skipped("Could not save image"));
    EXPECT_TRUE(m_platform.log().contains("ingest", u"Asset write failed: ", LogLevel::error));
    EXPECT_EQ(m_repository.count(), 0);
    EXPECT_TRUE(m_events.isEmpty());
}

// Blocks only the thumbnail folder, so the original is already on disk when the second write
// fails. Unlike after a failed insert, that file stays: one media file is left although no clip
// refers to it.
TEST_F(ClipIngestorTest, AThumbnailThatCannotBeWrittenSkipsTheClipButKeepsTheOriginal)
{
    ASSERT_TRUE(QDir().mkpath(m_root.plimDataRoot() + "/media"));
    QFile blocker(m_root.plimDataRoot() + "/media/thumbs");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(ingest(snapshotOf({ snapshotItem({ { pngType, pictureBytes("png") } }) })),
        Outcome::skipped("Could not save image"));
    EXPECT_EQ(m_platform.log().count("ingest", u"Asset write failed: ", LogLevel::error), 1u);
    EXPECT_EQ(m_repository.count(), 0);
    EXPECT_EQ(mediaFiles().size(), 1);
}

TEST_F(ClipIngestorTest, APictureWithoutAThumbnailIsStoredAlone)
{
    // Not a picture the history can decode, so no thumbnail and no size.
    const QByteArray heic = "bytes this desktop cannot decode";
    // Failing to decode is not a reason to skip: the bytes are stored under the type the
    // pasteboard named, which also gives the .heic ending, and the clip still waits for
    // recognition.
    ASSERT_EQ(ingest(snapshotOf({ snapshotItem({ { heicType, heic } }) })), stored(1, true));
    const std::vector<ClipAsset> assets = m_repository.assets(1);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].mimeType, "image/heic");
    EXPECT_TRUE(assets[0].relativePath.endsWith(".heic"));
    EXPECT_EQ(assets[0].pixelWidth, std::nullopt);
    EXPECT_EQ(clip(1).ocrStatus, OCRStatus::pending);
}

// The claimed size leads to no thumbnail, so there is a single asset, and the original is kept
// byte for byte.
TEST_F(ClipIngestorTest, APictureClaimingEnormousSizeIsKeptButNeverDecoded)
{
    // Only a header: 100,000 × 100,000 pixels would need 40 GB decoded.
    const QByteArray claim = pngHeaderClaiming(100'000, 100'000);
    ASSERT_EQ(ingest(snapshotOf({ snapshotItem({ { pngType, claim } }) })), stored(1, true));
    const std::vector<ClipAsset> assets = m_repository.assets(1);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].role, ClipAsset::Role::original);
    EXPECT_EQ(m_assets.data(assets[0].relativePath), claim);
}

// Both copies are still waiting when the callbacks change, so the change has to take its place in
// the queue: the first clip reports to the old callbacks and the second to the new ones. Replacing
// them at once would send both ids to the new list.
TEST_F(ClipIngestorTest, NewCallbacksApplyToCallsQueuedAfterThem)
{
    m_ingestor.ingest(snapshotOf({ snapshotItem({ { plainTextType, "before" } }) }), std::nullopt);
    QStringList later;
    m_ingestor.setCallbacks({ {}, [&](std::int64_t id) { later.append(QString::number(id)); }, {} });
    m_ingestor.ingest(snapshotOf({ snapshotItem({ { plainTextType, "after" } }) }), std::nullopt);
    // Drains the queue while the local list still exists, because the new stored callback writes
    // to it by reference.
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(m_events, QStringList({ "stored 1" }));
    EXPECT_EQ(later, QStringList({ "2" }));
}

// Enters past the decoding step, so the caller supplies the uuid, the kind and the hash. The hash
// here follows the same "text:" form that copied text gets.
TEST_F(ClipIngestorTest, PersistInsertsAPreparedClip)
{
    NewClip prepared;
    prepared.uuid = QUuid::createUuid();
    prepared.kind = ClipKind::text;
    prepared.textContent = "prepared";
    prepared.contentHash = sha256("text:prepared");
    prepared.copiedAt = Date { 1'700'000'000 };
    EXPECT_EQ(
        run([&](ClipIngestor::Completion done) { m_ingestor.persist(prepared, {}, done); }), stored(1, true));
    EXPECT_EQ(clip(1).textContent, QString("prepared"));
}

} // namespace
} // namespace plim
