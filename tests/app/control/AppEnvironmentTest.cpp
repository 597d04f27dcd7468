/*
 * Runs the whole AppEnvironment on a simulated desktop with a real SQLite file in a temporary data
 * root. A test starts it with chosen defaults, puts data on the simulated pasteboard and advances
 * the clock; the monitor picks the copy up, the repository stores a clip and historyDidChange is
 * counted. Later starts in a test replace the settings but keep the data root, which lets a test
 * damage the history and start again. Parameterized suites cover consent and pause, refused
 * deletes, copies that cannot be kept and storage that cannot be opened.
 */
#include "app/support/StartupFixture.h"
#include "app/launch/InstanceLock.h"

#include "clipboard/HistoryConsent.h"
#include "model/ClipStructuredPayload.h"
#include "model/SourceField.h"
#include "storage/DatabaseConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using test::StartupFixture;

// The default for startEnvironment, since on an empty history without a stored keep the monitor
// does not run and nothing is recorded.
const std::map<QString, DefaultsValue> keepHistory {
    { QStringLiteral("clipboard.historyConsent"), QStringLiteral("keep") },
};

// EveryFileOfALargeCopyIsKeptUpToTheLimit reads clips[0] after its second copy, so it relies on
// the newest clip coming first.
std::vector<ClipSummary> history(const AppEnvironment& environment)
{
    return environment.repository().summaries(std::nullopt, 100, 0);
}

class AppEnvironmentTest : public testing::Test {
protected:
    // Can be called again in one test. The old environment goes first, so it is gone by the time
    // the fixture restarts, and the signal is connected before start() so changes posted during
    // the start count too.
    void startEnvironment(std::map<QString, DefaultsValue> defaults = keepHistory)
    {
        m_environment.reset();
        m_fixture.restart(std::move(defaults));
        m_environment = m_fixture.makeEnvironment();
        QObject::connect(m_environment.get(), &AppEnvironment::historyDidChange, [this] { ++m_changes; });
        m_environment->start();
    }

    // Ends the environment while m_fixture and m_changes still exist: it runs on the fixture, and
    // its signal handler writes the counter.
    void TearDown() override { m_environment.reset(); }

    StartupFixture m_fixture;
    std::unique_ptr<AppEnvironment> m_environment;
    // Carries on over restarts and is not set back, so tests that need exact steps compare with a
    // value taken before.
    int m_changes = 0;
};

TEST_F(AppEnvironmentTest, ACopyInAnotherApplicationLandsInTheHistory)
{
    startEnvironment();
    // The clip takes its source from the frontmost application, so the editor must be running and
    // in front before the copy.
    m_fixture.sim->workspace().launch(RunningApplication {
        StartupFixture::editorPid, StartupFixture::editorBundle, QStringLiteral("Text Editor") });
    m_fixture.sim->workspace().setFrontmost(StartupFixture::editorPid);
    EXPECT_TRUE(m_environment->monitor().isRunning());

    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("meeting moved to 3pm"));
    // Simulated time, in which the monitor notices the changed pasteboard; the history is read
    // only after it has passed.
    m_fixture.advance(1.0);

    const std::vector<ClipSummary> clips = history(*m_environment);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].preview, QStringLiteral("meeting moved to 3pm"));
    EXPECT_EQ(clips[0].sourceBundle, StartupFixture::editorBundle);
    EXPECT_GE(m_changes, 1);
    // The file is where the program keeps its data.
    EXPECT_TRUE(QFile::exists(m_fixture.root.plimDataRoot() + QStringLiteral("/plim.sqlite")));
}

TEST_F(AppEnvironmentTest, OwnWritesAreNotRecorded)
{
    startEnvironment();
    m_environment->writer().writeText(QStringLiteral("written by us"));
    m_environment->twoStepPaster().arm(QStringLiteral("a plim"), std::nullopt);
    m_fixture.advance(1.0);
    EXPECT_TRUE(history(*m_environment).empty());
    EXPECT_EQ(m_changes, 0);
}

TEST_F(AppEnvironmentTest, APictureCopyIsQueuedForTextRecognition)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboard(
        { sim::SimPasteboard::Item {}.with(QStringLiteral("public.png"), StartupFixture::png(40, 30)) });
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    ASSERT_EQ(m_fixture.ocrRequests->size(), 1u);
    const int before = m_changes;
    // The fixture collects recognition requests, and the test finishes this one by hand. The text
    // reaches the clip and the change is posted within the 0.1 seconds that follow.
    m_fixture.ocrRequests->front().completion(
        TextRecognizer::Result::recognized(QStringLiteral("Invoice 2024")));
    m_fixture.advance(0.1);
    // A finished recognition is a change of the history too.
    EXPECT_GT(m_changes, before);
    EXPECT_EQ(m_environment->repository().clip(history(*m_environment)[0].id)->ocrText,
        QStringLiteral("Invoice 2024"));
}

// What the monitor does for each consent and pause.
struct RecordingCase {
    std::string name;
    QString consent;
    bool paused;
    // Apart from recorded, because keep with a pause leaves the monitor running while nothing is
    // stored.
    bool running;
    bool recorded;
};

class AppEnvironmentRecordingTest : public AppEnvironmentTest,
                                    public testing::WithParamInterface<RecordingCase> { };

TEST_P(AppEnvironmentRecordingTest, TheMonitorFollowsConsentAndPause)
{
    const RecordingCase& c = GetParam();
    startEnvironment({ { QStringLiteral("clipboard.historyConsent"), c.consent },
        { QStringLiteral("clipboard.historyPaused"), c.paused } });
    EXPECT_EQ(m_environment->monitor().isRunning(), c.running);
    // The consents undecided and notNow read as paused too: undecided with no pause set gives
    // isPaused true and isRunning false.
    EXPECT_EQ(m_environment->monitor().isPaused(), c.paused || c.consent != QStringLiteral("keep"));
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("copied"));
    m_fixture.advance(1.0);
    EXPECT_EQ(history(*m_environment).size(), c.recorded ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Consent, AppEnvironmentRecordingTest,
    testing::Values(RecordingCase { "keep", QStringLiteral("keep"), false, true, true },
        RecordingCase { "keep_paused", QStringLiteral("keep"), true, true, false },
        RecordingCase { "undecided", QStringLiteral("undecided"), false, false, false },
        RecordingCase { "not_now", QStringLiteral("notNow"), false, false, false },
        RecordingCase { "not_now_paused", QStringLiteral("notNow"), true, false, false }),
    [](const testing::TestParamInfo<RecordingCase>& info) { return info.param.name; });

TEST_F(AppEnvironmentTest, ChangingConsentAndPauseActsAtOnce)
{
    startEnvironment({ { QStringLiteral("clipboard.historyConsent"), QStringLiteral("undecided") } });
    AppSettings& settings = m_environment->settings();
    ASSERT_FALSE(m_environment->monitor().isRunning());

    settings.setHistoryConsent(HistoryConsent::keep);
    EXPECT_TRUE(m_environment->monitor().isRunning());
    EXPECT_FALSE(m_environment->monitor().isPaused());

    // A pause keeps the monitor running and only stops the recording; withdrawing consent, further
    // down, stops the monitor itself.
    settings.setHistoryPaused(true);
    EXPECT_TRUE(m_environment->monitor().isRunning());
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("while paused"));
    m_fixture.advance(1.0);
    EXPECT_TRUE(history(*m_environment).empty());

    settings.setHistoryPaused(false);
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("after the pause"));
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    EXPECT_EQ(history(*m_environment)[0].preview, QStringLiteral("after the pause"));

    settings.setHistoryConsent(HistoryConsent::notNow);
    EXPECT_FALSE(m_environment->monitor().isRunning());
    EXPECT_TRUE(m_environment->monitor().isPaused());
}

TEST_F(AppEnvironmentTest, TheCursorHaloFollowsItsSetting)
{
    startEnvironment({ { QStringLiteral("effects.cursorHalo"), false } });
    EXPECT_FALSE(m_environment->halo().isEnabled());
    m_environment->settings().setShowCursorHalo(true);
    EXPECT_TRUE(m_environment->halo().isEnabled());
    m_environment->settings().setShowCursorHalo(false);
    EXPECT_FALSE(m_environment->halo().isEnabled());
}

TEST_F(AppEnvironmentTest, TheContextMarkersFollowTheirSetting)
{
    startEnvironment({ { QStringLiteral("output.markers"), QStringLiteral("plim") } });
    EXPECT_EQ(m_environment->formatter().markers, ContextFormatter::Markers::product);
    AppSettings& settings = m_environment->settings();
    settings.setMarkerStyle(ContextMarkerStyle::none);
    EXPECT_EQ(m_environment->formatter().markers, ContextFormatter::Markers::none);
    settings.setMarkerStyle(ContextMarkerStyle::custom);
    settings.setCustomOpenMarker(QStringLiteral("<<"));
    settings.setCustomCloseMarker(QStringLiteral(">>"));
    EXPECT_EQ(m_environment->formatter().markers, (ContextFormatter::Markers { QStringLiteral("<<"), QStringLiteral(">>") }));
    SourceContext source;
    source.appName = QStringLiteral("Files");
    // All fields are asked for, but only the application name is set, so a single line stands
    // between the markers: fields without a value leave no line.
    EXPECT_EQ(m_environment->formatter().format(source, allSourceFields()), QStringLiteral("<<\nSource: Files\n>>"));
    // The limits stay.
    EXPECT_EQ(m_environment->formatter().maxAbstractLength, 600);
}

TEST_F(AppEnvironmentTest, AnExistingHistoryCountsAsConsentOnAnUpgrade)
{
    // No consent stored and an empty history: the user is asked.
    startEnvironment({});
    EXPECT_EQ(m_environment->settings().historyConsent(), HistoryConsent::undecided);

    // Starts again with consent and stores one clip, which stays in the data root when the next
    // start replaces the settings with none.
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("kept from before"));
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);

    // The same data root with settings that never stored an answer: the history it holds is one.
    startEnvironment({});
    EXPECT_EQ(m_environment->settings().historyConsent(), HistoryConsent::keep);
}

TEST_F(AppEnvironmentTest, ShutdownStopsRecordingAndPruning)
{
    startEnvironment();
    m_environment->shutdown();
    EXPECT_FALSE(m_environment->monitor().isRunning());
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("after quit"));
    // Two simulated hours, against the one second that is enough in the other tests, so a monitor
    // left running would have recorded the copy.
    m_fixture.advance(7200);
    EXPECT_TRUE(history(*m_environment).empty());
    // Settings changes after quit start nothing again.
    m_environment->settings().setHistoryPaused(true);
    m_environment->settings().setHistoryPaused(false);
    EXPECT_FALSE(m_environment->monitor().isRunning());
}

TEST_F(AppEnvironmentTest, DeletingAClipWhoseFilesAreGoneStillRemovesIt)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboard(
        { sim::SimPasteboard::Item {}.with(QStringLiteral("public.png"), StartupFixture::png(20, 20)) });
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    const std::int64_t id = history(*m_environment)[0].id;
    ASSERT_FALSE(m_environment->repository().assets(id).empty());
    // Takes away the picture files behind the repository's back. The delete must then treat a
    // missing file as gone already: one change posted and no message to the user.
    ASSERT_TRUE(QDir(m_fixture.root.plimDataRoot() + QStringLiteral("/media")).removeRecursively());

    const int before = m_changes;
    m_environment->deleteClip(id);
    EXPECT_TRUE(history(*m_environment).empty());
    EXPECT_EQ(m_changes, before + 1);
    EXPECT_TRUE(m_fixture.announcer.messages().empty());
}

TEST_F(AppEnvironmentTest, DeletingRemovesTheFilesNoOtherClipNames)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboard(
        { sim::SimPasteboard::Item {}.with(QStringLiteral("public.png"), StartupFixture::png(21, 20)) });
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    const std::int64_t id = history(*m_environment)[0].id;
    // Read before the delete, because the paths are looked up by the clip's id and the clip is
    // about to go.
    const std::vector<ClipAsset> assets = m_environment->repository().assets(id);
    ASSERT_FALSE(assets.empty());
    m_environment->deleteClip(id);
    for (const ClipAsset& asset : assets) {
        EXPECT_FALSE(m_environment->assetStore().exists(asset.relativePath))
            << asset.relativePath.toStdString();
    }
}

// A database that refuses to delete: both destructive operations tell the user and still post.
struct FailureCase {
    std::string name;
    std::function<void(AppEnvironment&, std::int64_t id)> operation;
    QString toast;
};

class AppEnvironmentFailureTest : public AppEnvironmentTest,
                                  public testing::WithParamInterface<FailureCase> { };

TEST_P(AppEnvironmentFailureTest, AFailingDeleteWarnsAndStillPosts)
{
    startEnvironment();
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("stays"));
    m_fixture.advance(1.0);
    ASSERT_EQ(history(*m_environment).size(), 1u);
    // The trigger makes SQLite itself abort each delete on clips, so the failure comes up from the
    // database as a real one would. It blocks deletes only, so the clip can still be read back
    // below.
    m_environment->repository().writer()->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE DELETE ON clips BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });

    const int before = m_changes;
    GetParam().operation(*m_environment, history(*m_environment)[0].id);
    EXPECT_EQ(history(*m_environment).size(), 1u);
    // Exactly one post, as after a delete that works, so listeners hear of it though nothing was
    // removed.
    EXPECT_EQ(m_changes, before + 1);
    EXPECT_EQ(m_fixture.announcer.messages(), std::vector<QString> { GetParam().toast });
}

INSTANTIATE_TEST_SUITE_P(Operations, AppEnvironmentFailureTest,
    testing::Values(FailureCase { "delete", [](AppEnvironment& e, std::int64_t id) { e.deleteClip(id); },
                        QStringLiteral("Couldn't delete item") },
        FailureCase { "clear",
            [](AppEnvironment& e, std::int64_t) { e.clearHistory(ClipRepository::PinnedClips::included); },
            QStringLiteral("Couldn't clear history") }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A history whose full-text index has damaged pages would refuse every copy: the program starts a
// new one, keeps the old file beside it, and tells the user where it is.
TEST_F(AppEnvironmentTest, ADamagedHistoryIsSetAsideAndTheUserToldWhere)
{
    startEnvironment();
    const QString database = m_fixture.root.plimDataRoot() + QStringLiteral("/plim.sqlite");
    std::int64_t page = 0;
    std::int64_t pageSize = 0;
    // Finds the root page of clip_fts_config, a table that SQLite's full-text index keeps for
    // itself, and the page size, to know which bytes to damage. The values leave through the
    // captures, and the returned 0 goes unused.
    m_environment->repository().writer()->read([&](DatabaseConnection& db) {
        page = db.fetchOneInt64(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'clip_fts_config'"))
                   .value_or(0);
        pageSize = db.fetchOneInt64(QStringLiteral("PRAGMA page_size")).value_or(0);
        return 0;
    });
    m_environment.reset();
    // A page of 0 means the table was not found and would give a negative offset; page 1 holds the
    // file header and the schema, and damage there would be another kind of failure.
    ASSERT_GT(page, 1);
    {
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite counts pages from 1, so with 4096-byte pages page 5 would begin at byte 16384.
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        // Spoils this one page and leaves the rest, so the file still has its header and its
        // clips.
        file.write(QByteArray(qsizetype(pageSize), '\xa5'));
    }

    startEnvironment();
    ASSERT_EQ(m_fixture.announcer.messages().size(), 1u);
    const QString told = m_fixture.announcer.messages().front();
    const QString prefix = QStringLiteral("The history was damaged, so Plim started a new one. The old one is kept as \"")
        + database + QStringLiteral(".damaged-");
    EXPECT_TRUE(told.startsWith(prefix)) << told.toStdString();
    // Cuts the path out of the message: from after the opening quotation mark, without the last
    // two characters, which close the quotation and the sentence.
    const QString aside = told.mid(told.indexOf(u'"') + 1).chopped(2);
    EXPECT_TRUE(QFileInfo::exists(aside)) << aside.toStdString();

    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("after the damage"));
    m_fixture.advance(1.0);
    EXPECT_EQ(history(*m_environment).size(), 1u) << "copies go into the new history";
}

// A copy the history could not keep is told to the user once per kind of failure, however often
// it happens; the log has every one.
struct HistoryFailureCase {
    std::string name;
    // Runs after the start, so that the environment comes up healthy and only the copies fail.
    std::function<void(AppEnvironment&)> arrange;
    // The n-th copy of the kind (each different from the others).
    std::function<QList<sim::SimPasteboard::Item>(int n)> copy;
    QString toast;
    QString logged; // in every skip's log line
};

class AppEnvironmentHistoryFailureTest : public AppEnvironmentTest,
                                         public testing::WithParamInterface<HistoryFailureCase> { };

TEST_P(AppEnvironmentHistoryFailureTest, IsToldOncePerKindAndLoggedEveryTime)
{
    const HistoryFailureCase& c = GetParam();
    startEnvironment();
    c.arrange(*m_environment);
    for (int n = 0; n < 3; ++n) {
        m_fixture.sim->pasteboard().setClipboard(c.copy(n));
        m_fixture.advance(1.0);
    }
    EXPECT_EQ(m_fixture.announcer.messages(), std::vector<QString> { c.toast });
    std::size_t logged = 0;
    for (const sim::LogEntry& entry : m_fixture.sim->log().entries()) {
        logged += entry.message.contains(c.logged) ? 1 : 0;
    }
    EXPECT_EQ(logged, 3u) << c.logged.toStdString();
}

sim::SimPasteboard::Item textOf(const QByteArray& text)
{
    return sim::SimPasteboard::Item {}.with(QStringLiteral("public.utf8-plain-text"), text);
}

// Builds count file items whose folder is n, so copies with different n have no path in common:
// files(2, 5) gives /home/u/5/0.txt and /home/u/5/1.txt.
QList<sim::SimPasteboard::Item> files(int count, int n)
{
    QList<sim::SimPasteboard::Item> items;
    for (int i = 0; i < count; ++i) {
        items.append(sim::SimPasteboard::Item {}.with(QStringLiteral("public.file-url"),
            QStringLiteral("file:///home/u/%1/%2.txt").arg(n).arg(i).toUtf8()));
    }
    return items;
}

void fillTheDatabase(AppEnvironment& environment)
{
    environment.repository().writer()->write([](DatabaseConnection& db) {
        // Caps the file at its present number of pages, so an insert that needs a new page fails
        // as if the disk were full. SQLite keeps this limit per connection, so it has to be set on
        // the writer.
        const std::int64_t pages = db.fetchOneInt64(QStringLiteral("PRAGMA page_count")).value_or(1);
        db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    });
}

// The letter 'a' + n makes the three text copies differ. copyTooLarge lowers the monitor's limit
// to 1000 so that 1001 bytes pass it, far below the length that textTooLong uses. diskFull copies
// 50,000 bytes, which at 4096 bytes a page would fill more than 12 pages, so it needs room the
// capped file lacks.
INSTANTIATE_TEST_SUITE_P(Kinds, AppEnvironmentHistoryFailureTest,
    testing::Values(HistoryFailureCase { "textTooLong", [](AppEnvironment&) {},
                        [](int n) { return QList { textOf(QByteArray(1'000'001, char('a' + n))) }; },
                        QStringLiteral("This text is too long to keep in the history."),
                        QStringLiteral("Clip skipped: Too large to retain") },
        HistoryFailureCase { "copyTooLarge",
            [](AppEnvironment& e) { e.monitor().setMaxRepresentationBytes(1000); },
            [](int n) { return QList { textOf(QByteArray(1001, char('a' + n))) }; },
            QStringLiteral("This copy is too large to keep in the history."),
            QStringLiteral("Pasteboard data over the limit left out: public.utf8-plain-text, 1001 bytes") },
        HistoryFailureCase { "databaseError",
            [](AppEnvironment& e) {
                // Refusing the insert gives a database error that is not a lack of room, which has
                // its own toast and log text in the next case.
                e.repository().writer()->write([](DatabaseConnection& db) {
                    db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON clips "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
                });
            },
            [](int n) { return QList { textOf("copy " + QByteArray::number(n)) }; },
            QStringLiteral("Couldn't save a copy to the history: the history database failed."),
            QStringLiteral("Clip skipped: Database error") },
        HistoryFailureCase { "diskFull", fillTheDatabase,
            [](int n) { return QList { textOf(QByteArray(50'000, char('a' + n))) }; },
            QStringLiteral("The disk is full, so copies aren't being saved to the history."),
            QStringLiteral("Clip skipped: Database error (no room left)") },
        HistoryFailureCase { "imageNotSaved",
            [](AppEnvironment& e) {
                // A plain file where the folder of originals belongs.
                ASSERT_TRUE(QDir().mkpath(e.assetStore().rootPath() + QStringLiteral("/media")));
                // With a plain file under that name the folder cannot be made, so the picture has
                // nowhere to go. This fails even for a user whom folder permissions would not
                // stop.
                QFile blocker(e.assetStore().rootPath() + QStringLiteral("/media/originals"));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            },
            [](int n) {
                return QList { sim::SimPasteboard::Item {}.with(
                    QStringLiteral("public.png"), StartupFixture::png(20 + n, 10)) };
            },
            QStringLiteral("Couldn't save a picture to the history."),
            QStringLiteral("Clip skipped: Could not save image") },
        HistoryFailureCase { "tooManyFiles", [](AppEnvironment&) {},
            [](int n) { return files(PasteboardMonitor::maxItems + 1, n); },
            QStringLiteral("Only the first 10,000 files of this copy were kept in the history."),
            QStringLiteral("Pasteboard items past the first 10000 left out: 1") }),
    [](const testing::TestParamInfo<HistoryFailureCase>& info) { return info.param.name; });

TEST_F(AppEnvironmentTest, EveryFileOfALargeCopyIsKeptUpToTheLimit)
{
    startEnvironment();
    // 70 files are kept whole. maxItems + 1, which is 10,001, loses its last one: 10,000 are kept
    // and the last path ends in 10001/9999.txt. Using the count as the folder keeps the two copies
    // apart.
    for (const int count : { 70, PasteboardMonitor::maxItems + 1 }) {
        m_fixture.sim->pasteboard().setClipboard(files(count, count));
        m_fixture.advance(1.0);
        const std::vector<ClipSummary> clips = history(*m_environment);
        ASSERT_FALSE(clips.empty());
        const std::optional<Clip> clip = m_environment->repository().clip(clips[0].id);
        ASSERT_TRUE(clip && clip->structuredJSON);
        const std::optional<ClipStructuredPayload> payload
            = ClipStructuredPayload::decode(*clip->structuredJSON);
        ASSERT_TRUE(payload && payload->fileURLs);
        EXPECT_EQ(payload->fileURLs->size(), std::min(count, PasteboardMonitor::maxItems));
        EXPECT_EQ(payload->fileURLs->last(),
            QStringLiteral("file:///home/u/%1/%2.txt")
                .arg(count)
                .arg(std::min(count, PasteboardMonitor::maxItems) - 1));
    }
}

TEST_F(AppEnvironmentTest, ASecondLaunchOnTheSameRootFindsTheLockHeld)
{
    const QString runtime = m_fixture.root.runtimeDir();
    // Both locks are asked for in this one process with the same folder and name, so the second
    // must be refused even to the process that holds the first. The environment starts in between
    // and must leave the first lock in place.
    const InstanceLock first = InstanceLock::acquire(runtime, QStringLiteral("app.plim.Plim"));
    ASSERT_TRUE(first.isHeld());
    startEnvironment();
    const InstanceLock second = InstanceLock::acquire(runtime, QStringLiteral("app.plim.Plim"));
    EXPECT_EQ(second.outcome(), InstanceLock::Outcome::heldElsewhere);
}

// The data folder or the database cannot be opened: the container does not come up at all.
struct StorageCase {
    std::string name;
    // Runs on the root before an environment exists. An ASSERT in it leaves only the function
    // itself, so the test goes on to the throw check, already marked as failed.
    std::function<void(const test::TempDataRoot&)> breakStorage;
};

class AppEnvironmentStorageTest : public AppEnvironmentTest,
                                  public testing::WithParamInterface<StorageCase> { };

TEST_P(AppEnvironmentStorageTest, ConstructionThrowsTheStorageError)
{
    GetParam().breakStorage(m_fixture.root);
    // start() is not called: the error must come from the construction, so no half-built
    // environment is handed out.
    EXPECT_THROW(m_fixture.makeEnvironment(), Error);
}

const std::vector<StorageCase> storageCases {
    StorageCase { "data_root_is_a_file",
        [](const test::TempDataRoot& root) {
            QFile file(root.plimDataRoot());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } },
    StorageCase { "database_is_a_folder",
        [](const test::TempDataRoot& root) {
            // mkpath makes the data root along the way, so only the database path is wrong.
            ASSERT_TRUE(QDir().mkpath(root.plimDataRoot() + QStringLiteral("/plim.sqlite")));
        } },
    StorageCase { "database_is_not_a_database",
        [](const test::TempDataRoot& root) {
            ASSERT_TRUE(QDir().mkpath(root.plimDataRoot()));
            QFile file(root.plimDataRoot() + QStringLiteral("/plim.sqlite"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // An empty file would open as a new database, so it gets 8192 bytes that do not begin
            // with SQLite's header.
            file.write(QByteArray(8192, 'x'));
        } },
};

INSTANTIATE_TEST_SUITE_P(Storage, AppEnvironmentStorageTest, testing::ValuesIn(storageCases),
    [](const testing::TestParamInfo<StorageCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
